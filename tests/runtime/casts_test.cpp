// Checked casts, their errors, class names and reference counting of opened objects.
#include "cadhost/runtime/testing.h"
#include "host/host.h"

#include <gtest/gtest.h>

using cadrt::testing::DrawingBuilder;

namespace {

// A counted object of the test's own, with a real count.
class Counter : public OdEdUserIO {
 public:
  // The count only moves up and down and nothing is deleted at zero: a Counter lives on the test's
  // stack, and the assertions read it after the last pointer has gone.
  void addRef() override { ++refs; }
  void release() override { --refs; }
  long numRefs() const override { return refs; }
  void putString(const OdString&) override {}
  // Starts at 0, so the number read is exactly the references that smart pointers hold at that
  // moment.
  long refs = 0;
};

TEST(Casts, SmartPointerTakesAndReleasesReferences) {
  Counter c;
  {
    // A pointer made from a raw address adds a reference of its own, taking the count from 0 to 1.
    OdEdUserIOPtr a(&c);
    EXPECT_EQ(c.refs, 1);
    OdEdUserIOPtr b = a;
    EXPECT_EQ(c.refs, 2);
    OdRxObjectPtr up(a);  // upcast: no query
    EXPECT_EQ(c.refs, 3);
    // The move hands b's reference over instead of taking another: a, up and moved now hold the
    // three.
    OdEdUserIOPtr moved = std::move(b);
    EXPECT_EQ(c.refs, 3);
    // With the dot this is the smart pointer's own release, which gives its reference back and
    // leaves it null; the count falls from 3 to 2, held by a and up.
    moved.release();
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(c.refs, 2);
  }
  // a and up each gave back one reference at the end of the block, and the emptied b and moved
  // gave back none.
  EXPECT_EQ(c.refs, 0);
}

TEST(Casts, CheckedCastThrowsNotThatKindOfClassWithBothClasses) {
  Counter c;
  // Holds the single reference that must still be the only one after the failed casts below.
  OdRxObjectPtr object(&c);
  try {
    OdDbUserIOPtr io(object);  // an OdEdUserIO is no OdDbUserIO
    FAIL() << "no exception";
  } catch (const OdError_NotThatKindOfClass& e) {
    EXPECT_EQ(e.code(), eNotThatKindOfClass);
    EXPECT_EQ(e.actualClass(), OdEdUserIO::desc());
    EXPECT_EQ(e.wantedClass(), OdDbUserIO::desc());
    EXPECT_EQ(e.description().toUtf8(),
              "object of class OdEdUserIO is not an instance of OdDbUserIO");
  }
  EXPECT_EQ(c.refs, 1);  // the failed cast took nothing
  // The static cast() answers a mismatch with a null pointer, where the constructor above throws.
  EXPECT_TRUE(OdDbUserIO::cast(object.get()).isNull());
  EXPECT_EQ(c.refs, 1);
  EXPECT_TRUE(OdDbUserIO::cast(nullptr).isNull());
  // The static_cast makes the argument a typed object pointer, so this is the checking constructor
  // given null. A null object has no class to mismatch, and the result is null without an
  // exception.
  OdDbUserIOPtr fromNull(static_cast<OdRxObject*>(nullptr));
  EXPECT_TRUE(fromNull.isNull());
}

TEST(Casts, ObjectDefaults) {
  Counter c;
  // Counter declares no class of its own, so isA() answers with that of its base.
  EXPECT_EQ(c.isA(), OdEdUserIO::desc());
  EXPECT_TRUE(c.isKindOf(OdRxObject::desc()));
  // There is no order even between an object and itself, although isEqualTo accepts the same pair.
  EXPECT_EQ(c.comparedTo(&c), OdRx::kNotOrderable);
  EXPECT_TRUE(c.isEqualTo(&c));
  try {
    c.clone();
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotApplicable);
    EXPECT_EQ(e.description().toUtf8(), "objects of class OdEdUserIO cannot be cloned");
  }
  try {
    (void)c.x(OdDbEntity::desc());
    FAIL();
  } catch (const OdError_NotThatKindOfClass& e) {
    // The message uses registered class names: OdDbEntity appears as AcDbEntity, while OdEdUserIO
    // keeps its C++ spelling.
    EXPECT_EQ(e.description().toUtf8(),
              "object of class OdEdUserIO is not an instance of AcDbEntity");
  }
  // The static wrapper replaces the counting of the class it wraps. One addRef and two releases
  // leave numRefs() at 1, and Counter's own refs is never touched.
  OdStaticRxObject<Counter> fixed;
  fixed.addRef();
  fixed.release();
  fixed.release();
  EXPECT_EQ(fixed.numRefs(), 1);
  EXPECT_EQ(fixed.refs, 0);
}

TEST(Casts, EntitiesReportTheHostClassNames) {
  DrawingBuilder b;
  std::vector<std::pair<OdDbObjectId, std::u16string>> cases;
  cases.emplace_back(b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}), u"AcDbFace");
  cases.emplace_back(b.addSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}), u"AcDbSolid");
  cases.emplace_back(b.addTrace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}), u"AcDbTrace");
  cases.emplace_back(b.addPolyFaceMesh({cadrt::testing::vertex(0, 0, 0)}), u"AcDbPolyFaceMesh");
  cases.emplace_back(b.addPolygonMesh(1, 1, false, false, {{0, 0, 0}}), u"AcDbPolygonMesh");
  cases.emplace_back(b.addLine({0, 0, 0}, {1, 1, 1}), u"AcDbLine");
  cases.emplace_back(b.addCircle({0, 0, 0}, 1), u"AcDbCircle");
  cases.emplace_back(b.addArc({0, 0, 0}, 1, 0, 90), u"AcDbArc");
  cases.emplace_back(b.addPolyline2d({{0, 0, 0}, {1, 0, 0}}), u"AcDb2dPolyline");
  cases.emplace_back(b.addPolyline3d({{0, 0, 0}, {1, 0, 1}}), u"AcDb3dPolyline");
  cases.emplace_back(b.addLwPolyline({{0, 0, 0}, {1, 0, 0}}), u"AcDbPolyline");
  cases.emplace_back(b.addInsert(u"B", {0, 0, 0}), u"AcDbBlockReference");
  cases.emplace_back(b.addInsert(u"B", {0, 0, 0}, 2, 3), u"AcDbMInsertBlock");
  cases.emplace_back(b.addText({0, 0, 0}, u"t"), u"AcDbText");
  cases.emplace_back(b.addText({0, 0, 0}, u"t", true), u"AcDbMText");
  cases.emplace_back(b.addPoint({0, 0, 0}), u"AcDbPoint");
  cases.emplace_back(b.addEllipse({0, 0, 0}, {2, 0, 0}, 0.5), u"AcDbEllipse");
  cases.emplace_back(b.addSubDMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 0, 1, 2}),
                     u"AcDbSubDMesh");
  // A kind without a class of its own here is still opened, under the general entity class.
  cases.emplace_back(b.addOther("HATCH"), u"AcDbEntity");
  auto db = b.finish();
  // Taken after finish(), so that the only objects counted beyond it are those the loop opens.
  const long before = cadrt::liveObjectCount();
  for (const auto& [id, name] : cases) {
    // The pointer lives for one pass of the loop, so each object is given back before the next is
    // opened.
    OdDbObjectPtr object = id.safeOpenObject(OdDb::kForRead, false);
    ASSERT_FALSE(object.isNull());
    EXPECT_EQ(object->isA()->name().str(), name);
    EXPECT_EQ(db->describe(id).className, name);
    EXPECT_FALSE(OdDbEntity::cast(object.get()).isNull());
  }
  EXPECT_EQ(cadrt::liveObjectCount(), before);
}

TEST(Casts, EntityCastsToItsClassOnlyAndErrorNamesBoth) {
  DrawingBuilder b;
  const OdDbObjectId line = b.addLine({0, 0, 0}, {1, 0, 0});
  const OdDbObjectId face = b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0});
  auto db = b.finish();
  const long before = cadrt::liveObjectCount();
  {
    OdDbObjectPtr object = line.safeOpenObject();
    try {
      OdDbFacePtr f(object);
      FAIL();
    } catch (const OdError& e) {
      EXPECT_EQ(e.description().toUtf8(),
                "object of class AcDbLine is not an instance of AcDbFace");
    }
    OdDbFacePtr f(face.safeOpenObject());
    EXPECT_EQ(f->numRefs(), 1);  // the temporary's reference was released
    // The upcast shares the object already open: its count goes to 2, and no second object is
    // made.
    OdDbEntityPtr asEntity(f);
    EXPECT_EQ(f->numRefs(), 2);
    // One object for the line and one for the face; f and asEntity point to the same one.
    EXPECT_EQ(cadrt::liveObjectCount(), before + 2);
  }
  EXPECT_EQ(cadrt::liveObjectCount(), before);
}

TEST(Casts, DerivedClassKeepsItsNameAndCastsToItsParent) {
  OdRxClass* myFace = cadrt::registerClass(u"MyFace", OdDbFace::desc());
  EXPECT_EQ(cadrt::registerClass(u"MyFace", OdDbFace::desc()), myFace);
  // A name stays bound to its first parent: repeating the same pair returns the same class, but
  // another parent throws. AcDbLine below is refused likewise, its parent being AcDbCurve and not
  // AcDbEntity.
  EXPECT_THROW(cadrt::registerClass(u"MyFace", OdDbSolid::desc()), OdError);
  EXPECT_THROW(cadrt::registerClass(u"AcDbLine", OdDbEntity::desc()), OdError);
  EXPECT_EQ(cadrt::findClass(u"MyFace"), myFace);
  EXPECT_EQ(cadrt::findClass(u"AcDbLine")->myParent()->name().str(), u"AcDbCurve");

  DrawingBuilder b;
  const OdDbObjectId face = b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 2, 2});
  const OdDbObjectId line = b.addLine({0, 0, 0}, {1, 0, 0});
  auto db = b.finish();
  db->setEntityClass(face, myFace);
  // MyFace derives from the face class, so a line cannot be given it.
  EXPECT_THROW(db->setEntityClass(line, myFace), OdError);
  OdDbObjectPtr object = face.safeOpenObject();
  EXPECT_EQ(object->isA()->name().str(), u"MyFace");
  // The checked cast accepts a derived class, and corner 3 read through it is still the stored (2,
  // 2, 2).
  OdDbFacePtr f(object);
  OdGePoint3d p;
  f->getVertexAt(3, p);
  EXPECT_EQ(p, OdGePoint3d(2, 2, 2));
  EXPECT_EQ(db->describe(face).className, u"MyFace");
}

}  // namespace
