// SelectMeshes, CollectMeshes and ConvertEntity: the selection checks, the walk's order and skips,
// the dispatch by exact class name, and the failures that stop the walk.
#include "convert/collect_meshes.h"

#include "convert/convert_entity.h"
#include "convert/last_error_text.h"
#include "convert/select_meshes.h"
#include "tests/convert/test_support.h"

#include <exception>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using cadrt::testing::faceRecord;
using cadrt::testing::vertex;
using vt::Point3;

// The unit square's corners in ring order. Passing c twice makes a face a triangle; a 2D solid
// takes its last two corners crosswise, hence a, b, d, c for the same square.
const Point3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0};

// What one run leaves behind. The result starts at -1, which is neither the 0 of a failure nor the
// 1 of a success, so a callback that never ran cannot pass for either.
struct Walk {
  int result = -1;
  ON_ClassArray<ON_Mesh> meshes;
  cadrt::testing::RecordingHostServices host;
};

// Runs SelectMeshes on db with `ids` as the user's selection.
void Select(cadrt::Database& db, const std::vector<OdDbObjectId>& ids, Walk& walk) {
  // Queued before the call, because the host answers the selection prompt from this queue.
  walk.host.queueSelection(ids);
  // Taken before anything is opened and compared after WithUserIO has returned: an entity,
  // iterator or selection set still held by then would raise the count.
  const long live = cadrt::liveObjectCount();
  vt::WithUserIO(db, [&](OdDbUserIOPtr io) {
    walk.result = SelectMeshes(walk.meshes, io, u"Select mesh objects:");
  });
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

TEST(SelectMeshes, EmptySelectionFailsWithoutWalking) {
  cadrt::testing::DrawingBuilder builder;
  // The drawing does hold a face, so the failure comes from the empty selection and not from an
  // empty drawing.
  builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  Walk walk;
  Select(*db, {}, walk);
  EXPECT_EQ(walk.result, 0);
  EXPECT_EQ(LastErrorText, u"No entities selected");
  EXPECT_EQ(walk.meshes.Count(), 0);
  // The prompt reached the host once, and the error text went to LastErrorText without being
  // printed.
  EXPECT_EQ(walk.host.prompts, (std::vector<std::u16string>{u"Select mesh objects:"}));
  EXPECT_TRUE(walk.host.prints.empty());
}

TEST(SelectMeshes, UnsupportedEntitiesAreSkippedInSilence) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId line = builder.addLine(a, b);
  const OdDbObjectId face = builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  Walk walk;
  Select(*db, {line, face}, walk);
  // One converted entity is enough for a result of 1, whatever was skipped on the way.
  EXPECT_EQ(walk.result, 1);
  ASSERT_EQ(walk.meshes.Count(), 1);
  EXPECT_EQ(walk.meshes[0].FaceCount(), 1);
  EXPECT_TRUE(walk.host.prints.empty());
}

TEST(SelectMeshes, OnlyUnsupportedEntitiesGiveNoMeshesSelected) {
  cadrt::testing::DrawingBuilder builder;
  // The 2D and 3D polylines are the close cases: DXF stores them as POLYLINE, just like the two
  // mesh kinds that are supported.
  const std::vector<OdDbObjectId> ids = {builder.addLine(a, b),
                                         builder.addCircle(a, 2),
                                         builder.addPolyline2d({a, b, c}),
                                         builder.addPolyline3d({a, b, {1, 1, 1}}),
                                         builder.addLwPolyline({a, b}),
                                         builder.addPoint(c)};
  const auto db = builder.finish();
  Walk walk;
  Select(*db, ids, walk);
  EXPECT_EQ(walk.result, 0);
  // Refusing an entity sets a text of its own; when the walk ends with no mesh, this one replaces
  // it.
  EXPECT_EQ(LastErrorText, u"No meshes selected");
  EXPECT_TRUE(walk.host.prints.empty());
}

TEST(SelectMeshes, EveryKindConvertsInSelectionOrder) {
  cadrt::testing::DrawingBuilder builder;
  // An open grid of 2 x 3 vertices has (2 - 1) x (3 - 1) = 2 cells.
  const OdDbObjectId polygon =
      builder.addPolygonMesh(2, 3, false, false, {a, b, {2, 0, 0}, d, c, {2, 1, 0}});
  const OdDbObjectId face = builder.addFace(a, b, c, c);
  const OdDbObjectId polyface =
      builder.addPolyFaceMesh({vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0),
                               faceRecord(1, 2, 3), faceRecord(1, 3, 4), faceRecord(1, 2, 3, 4)});
  const OdDbObjectId solid = builder.addSolid(a, b, d, c);
  const auto db = builder.finish();
  Walk walk;
  // The reverse of the order of creation, so a walk in drawing order would fail the checks below.
  Select(*db, {solid, polyface, face, polygon}, walk);
  EXPECT_EQ(walk.result, 1);
  ASSERT_EQ(walk.meshes.Count(), 4);
  EXPECT_EQ(walk.meshes[0].FaceCount(), 1);  // solid: a quad
  EXPECT_EQ(walk.meshes[0].VertexCount(), 4);
  EXPECT_EQ(walk.meshes[1].FaceCount(), 3);  // polyface, shared vertices
  // Two triangles and a quad refer to 10 corners, but the mesh keeps the 4 vertices they share.
  EXPECT_EQ(walk.meshes[1].VertexCount(), 4);
  EXPECT_EQ(walk.meshes[2].VertexCount(), 3);  // face: a triangle
  EXPECT_EQ(walk.meshes[3].FaceCount(), 2);    // polygon mesh: two cells
  // Two cells of four vertices each: the 2 grid points in the middle are written twice, giving 8
  // instead of 6.
  EXPECT_EQ(walk.meshes[3].VertexCount(), 8);
}

TEST(SelectMeshes, InvalidPolyFaceBetweenGoodFacesIsSkipped) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId first = builder.addFace(a, b, c, d);
  // Three vertices and no face record, so there is no face to build.
  const OdDbObjectId bad =
      builder.addPolyFaceMesh({vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0)});
  const OdDbObjectId last = builder.addFace(a, b, c, c);
  const auto db = builder.finish();
  Walk walk;
  Select(*db, {first, bad, last}, walk);
  EXPECT_EQ(walk.result, 1);
  ASSERT_EQ(walk.meshes.Count(), 2);
  EXPECT_EQ(walk.meshes[0].VertexCount(), 4);
  EXPECT_EQ(walk.meshes[1].VertexCount(), 3);
  // The text of the skipped entity remains although the walk succeeded. LastErrorText therefore
  // says something about the outcome only when the result is 0.
  EXPECT_EQ(LastErrorText, u"Invalid mesh");
  EXPECT_TRUE(walk.host.prints.empty());
}

TEST(SelectMeshes, DegenerateFaceAddsAnEmptyMesh) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId face = builder.addFace(a, a, a, a);
  const auto db = builder.finish();
  Walk walk;
  Select(*db, {face}, walk);
  // Four equal corners leave no face, but the conversion still succeeds and its mesh is counted.
  // Code that uses the list must cope with a mesh of no vertices and no faces.
  EXPECT_EQ(walk.result, 1);
  ASSERT_EQ(walk.meshes.Count(), 1);
  EXPECT_EQ(walk.meshes[0].VertexCount(), 0);
  EXPECT_EQ(walk.meshes[0].FaceCount(), 0);
}

TEST(SelectMeshes, DerivedClassWithItsOwnNameIsRefused) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId face = builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  // The new class derives from OdDbFace, so a cast to a face would work. Only the comparison of
  // the class name can turn it away.
  db->setEntityClass(face, cadrt::registerClass(u"VantrilTestFace", OdDbFace::desc()));
  {
    ON_Mesh mesh;
    EXPECT_EQ(ConvertEntity(vt::OpenAs<OdDbEntity>(face), mesh), 0);
    EXPECT_EQ(LastErrorText, u"Entity is not a 3D Face, 2D Solid, PolyFace Mesh or Polygon Mesh");
  }
  Walk walk;
  Select(*db, {face}, walk);
  EXPECT_EQ(walk.result, 0);
  // The direct call above shows the entity's own reason; through the walk the same refusal ends up
  // as the general text.
  EXPECT_EQ(LastErrorText, u"No meshes selected");
}

// Only the whole name in its exact case counts: near names of derived classes are refused.
TEST(ConvertEntity, NearNamesOfTheSupportedClassesAreRefused) {
  // The names miss a supported one by letter case, a letter too few or too many, a trailing space
  // or a changed start. A comparison that ignored case, trimmed blanks or looked only at a prefix
  // would accept some of them.
  const char16_t* const kNearNames[] = {
      u"AcDbface",          u"ACDBFACE",         u"AcDbFac",          u"AcDbFaces",
      u"AcDbFace ",         u"AcDbSolid2",       u"AcDbPolyFaceMesH", u"AcDbPolygonMes",
      u"AcDbPolygonMeshes", u"AcDbPolyfaceMesh", u"bDbPolygonMesh",   u"AcDbSoli"};
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId face = builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  for (const char16_t* name : kNearNames) {
    db->setEntityClass(face, cadrt::registerClass(name, OdDbFace::desc()));
    // Reset in each round, so that the text checked below was set by this call and not left by the
    // round before.
    LastErrorText = u"before";
    ON_Mesh mesh;
    // The length identifies the failing name, since a narrow stream does not print UTF-16 text.
    EXPECT_EQ(ConvertEntity(vt::OpenAs<OdDbEntity>(face), mesh), 0)
        << std::u16string_view(name).size();
    EXPECT_EQ(LastErrorText, u"Entity is not a 3D Face, 2D Solid, PolyFace Mesh or Polygon Mesh");
  }
}

TEST(SelectMeshes, ObjectThatCannotBeOpenedStopsTheWalk) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId first = builder.addFace(a, b, c, d);
  const OdDbObjectId broken = builder.addFace(a, b, c, d);
  const OdDbObjectId last = builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  // A host error while opening ends the walk, unlike an entity of the wrong kind, which is passed
  // over.
  db->setOpenFault(broken, OdError(OdString(u"object #101 could not be read")));
  Walk walk;
  Select(*db, {first, broken, last}, walk);
  // The result is 0 even though one mesh was collected, so a caller must go by the result and not
  // by the list's count.
  EXPECT_EQ(walk.result, 0);
  EXPECT_EQ(LastErrorText, u"object #101 could not be read");
  EXPECT_EQ(walk.meshes.Count(), 1);  // collected before the error, left in the list
}

// The walk converts each entity inside the list: one that an exception other than a host error
// leaves half converted must not stay there, and the meshes before it must.
TEST(CollectMeshes, ExceptionInsideAConversionPassesAndLeavesOnlyFinishedMeshes) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId first = builder.addFace(a, b, c, d);
  const OdDbObjectId polyface = builder.addPolyFaceMesh(
      {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), faceRecord(1, 2, 3, 0)});
  const OdDbObjectId last = builder.addFace(a, b, c, c);
  const auto db = builder.finish();
  // The fault sits on the polyface's second sub-entity, so its mesh is already in the list when
  // the exception strikes. A std::runtime_error is no OdError and passes through the handling of
  // host errors.
  db->setOpenFaultException(db->subEntityIds(polyface)[1],
                            std::make_exception_ptr(std::runtime_error("tape jammed")));
  cadrt::testing::RecordingHostServices host;
  host.queueSelection({first, polyface, last});
  const long live = cadrt::liveObjectCount();
  ON_ClassArray<ON_Mesh> meshes;
  vt::WithUserIO(*db, [&](OdDbUserIOPtr io) {
    EXPECT_THROW(
        CollectMeshes(meshes, io->select(OdString(u"x"), 0, nullptr, OdString::kEmpty, nullptr)),
        std::runtime_error);
  });
  // The half-built polyface has been taken out again and the last face was never reached, which
  // leaves the first face's quad alone.
  ASSERT_EQ(meshes.Count(), 1);
  EXPECT_EQ(meshes[0].VertexCount(), 4);
  EXPECT_EQ(meshes[0].FaceCount(), 1);
  // Unwinding must release the selection set, its iterator and the opened entities as well.
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

TEST(SelectMeshes, ObjectThatOpensAsNothingIsSkipped) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId first = builder.addFace(a, b, c, d);
  const OdDbObjectId gone = builder.addFace(a, b, c, d);
  const OdDbObjectId last = builder.addFace(a, b, c, c);
  const auto db = builder.finish();
  // Opening gives a null pointer here instead of throwing, and the walk goes on to the next id.
  db->setOpensAsNull(gone);
  Walk walk;
  Select(*db, {first, gone, last}, walk);
  EXPECT_EQ(walk.result, 1);
  EXPECT_EQ(walk.meshes.Count(), 2);
}

TEST(SelectMeshes, ObjectThatIsNoEntityIsSkippedInSilence) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId face = builder.addFace(a, b, c, c);
  const OdDbObjectId layer = builder.database().layerId(u"0");
  // A null id would test another path than an object that opens but is no entity, so the test
  // stops here.
  ASSERT_FALSE(layer.isNull());
  const auto db = builder.finish();
  {
    Walk walk;
    // The layer stands on both sides of the face: skipping it must neither end the walk early nor
    // spoil its result.
    Select(*db, {layer, face, layer}, walk);
    EXPECT_EQ(walk.result, 1);
    ASSERT_EQ(walk.meshes.Count(), 1);
    EXPECT_EQ(walk.meshes[0].VertexCount(), 3);
    EXPECT_TRUE(walk.host.prints.empty());
  }
  // Nothing but objects that are no entities: nothing is dispatched, and the walk's end says so.
  LastErrorText = u"earlier failure";
  Walk walk;
  Select(*db, {layer}, walk);
  EXPECT_EQ(walk.result, 0);
  EXPECT_EQ(LastErrorText, u"No meshes selected");
  EXPECT_TRUE(walk.host.prints.empty());
}

TEST(SelectMeshes, CancelledSelectionPassesWithEverythingReleased) {
  cadrt::testing::DrawingBuilder builder;
  builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  cadrt::testing::RecordingHostServices host;
  // The cancel leaves SelectMeshes as an exception and is not turned into a result of 0, so the
  // caller can tell it from a failure.
  host.queueCancel();
  const long live = cadrt::liveObjectCount();
  ON_ClassArray<ON_Mesh> meshes;
  EXPECT_THROW(
      vt::WithUserIO(*db,
                     [&](OdDbUserIOPtr io) { SelectMeshes(meshes, io, u"Select mesh objects:"); }),
      OdEdCancel);
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

TEST(CollectMeshes, WalksTheWholeSetEvenWhenNothingConverts) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId line = builder.addLine(a, b);
  const auto db = builder.finish();
  cadrt::testing::RecordingHostServices host;
  host.queueSelection({line});
  const long live = cadrt::liveObjectCount();
  ON_ClassArray<ON_Mesh> meshes;
  int result = -1;
  vt::WithUserIO(*db, [&](OdDbUserIOPtr io) {
    result =
        CollectMeshes(meshes, io->select(OdString(u"x"), 0, nullptr, OdString::kEmpty, nullptr));
  });
  // CollectMeshes reports that the walk reached its end, not that it found something. Turning an
  // empty list into a failure is left to SelectMeshes, so the refusal's text is still in place
  // here.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(meshes.Count(), 0);
  EXPECT_EQ(LastErrorText, u"Entity is not a 3D Face, 2D Solid, PolyFace Mesh or Polygon Mesh");
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

// A user IO whose selection fails with a host error, or gives `selection`.
class FakeUserIO : public OdDbUserIO {
 public:
  // The fakes live on the stack, so release only counts down and never deletes. Back at 0, every
  // reference taken has been given back.
  long refs = 0;
  OdSelectionSet* selection = nullptr;
  void addRef() override { ++refs; }
  void release() override { --refs; }
  void putString(const OdString&) override {}
  OdSelectionSetPtr select(const OdString&, int, const OdSelectionSet*, const OdString&,
                           void*) override {
    if (!selection) throw OdError(OdString(u"the drawing is locked"));
    return OdSelectionSetPtr(selection);
  }
};

// An iterator that shows `id` and fails with a host error at its first step.
class FailingIterator : public OdSelectionSetIterator {
 public:
  long refs = 0;
  OdDbObjectId id;
  void addRef() override { ++refs; }
  void release() override { --refs; }
  OdDbObjectId objectId() const override { return id; }
  // Never done, so a walk over this iterator can end only through the error of its first step.
  bool done() const override { return false; }
  bool next() override { throw OdError(eInvalidIndex); }
};

// A selection set of `count` entries (0xFFFFFFFF: counting fails with a host error).
class FakeSelectionSet : public OdSelectionSet {
 public:
  long refs = 0;
  // One entry by default, which gets the set past the check for an empty selection.
  OdUInt32 count = 1;
  FailingIterator* iterator = nullptr;
  void addRef() override { ++refs; }
  void release() override { --refs; }
  OdUInt32 numEntities() const override {
    if (count == 0xFFFFFFFF) throw OdError(eNoDatabase);
    return count;
  }
  OdSelectionSetIteratorPtr newIterator() const override {
    return OdSelectionSetIteratorPtr(iterator);
  }
};

TEST(SelectMeshes, HostErrorOfTheSelectionItselfIsCaught) {
  FakeUserIO io;
  ON_ClassArray<ON_Mesh> meshes;
  // The fake goes in without WithUserIO, and the temporary pointer drops its reference at the end
  // of this statement, before the count is checked.
  EXPECT_EQ(SelectMeshes(meshes, OdDbUserIOPtr(&io), u"Select mesh objects:"), 0);
  EXPECT_EQ(LastErrorText, u"the drawing is locked");
  EXPECT_EQ(io.refs, 0);
}

TEST(SelectMeshes, HostErrorOfTheCheckIsCaught) {
  // The iterator stays null, which does no harm because counting fails before one is asked for.
  FakeSelectionSet set;
  set.count = 0xFFFFFFFF;
  FakeUserIO io;
  io.selection = &set;
  ON_ClassArray<ON_Mesh> meshes;
  EXPECT_EQ(SelectMeshes(meshes, OdDbUserIOPtr(&io), u"Select mesh objects:"), 0);
  EXPECT_EQ(LastErrorText, odResultDescription(eNoDatabase).c_str());
  EXPECT_EQ(io.refs, 0);
  EXPECT_EQ(set.refs, 0);
}

TEST(CollectMeshes, HostErrorWhileIteratingStopsTheWalk) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId face = builder.addFace(a, b, c, d);
  const auto db = builder.finish();
  FailingIterator iterator;
  // A real face, since the walk opens and converts the current id before it steps on; that leaves
  // one finished mesh when the step throws.
  iterator.id = face;
  FakeSelectionSet set;
  set.iterator = &iterator;
  FakeUserIO io;
  io.selection = &set;
  const long live = cadrt::liveObjectCount();
  ON_ClassArray<ON_Mesh> meshes;
  EXPECT_EQ(SelectMeshes(meshes, OdDbUserIOPtr(&io), u"Select mesh objects:"), 0);
  EXPECT_EQ(LastErrorText, u"index out of range");
  EXPECT_EQ(meshes.Count(), 1);  // the face converted before the failing step
  EXPECT_EQ(iterator.refs, 0);
  EXPECT_EQ(set.refs, 0);
  EXPECT_EQ(io.refs, 0);
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

// An entity that claims a supported class: its name may fail, and it may refuse the cast.
class ClaimingClass : public OdRxClass {
 public:
  OdString name() const override { throw OdError(OdString(u"class table damaged")); }
  // Placed under OdDbEntity in the class tree, with no tie to a supported class.
  OdRxClass* myParent() const override { return OdDbEntity::desc(); }
};

// Reports whichever class the test sets but answers only to OdDbEntity, so the dispatch by name
// and the cast that follows can be made to disagree.
class ClaimingEntity : public vt::Fake<OdDbEntity> {
 public:
  OdRxClass* claimed = nullptr;
  OdRxClass* isA() const override { return claimed; }
  OdRxObject* queryX(const OdRxClass* wanted) const override {
    if (wanted == OdDbEntity::desc()) {
      // The pointer returned carries a reference that the receiver releases, so it must be added
      // here or the count would drop below 0.
      const_cast<ClaimingEntity*>(this)->addRef();
      return const_cast<ClaimingEntity*>(this);
    }
    return nullptr;
  }
};

TEST(ConvertEntity, HostErrorOfTheClassNameIsCaught) {
  ClaimingClass damaged;
  ClaimingEntity entity;
  entity.claimed = &damaged;
  ON_Mesh mesh;
  EXPECT_EQ(ConvertEntity(OdDbEntityPtr(&entity), mesh), 0);
  EXPECT_EQ(LastErrorText, u"class table damaged");
  // The error strikes while the entity is held, so the failing path must give its references back
  // too.
  EXPECT_EQ(entity.refs, 0);
}

TEST(ConvertEntity, FailedCheckedCastIsCaught) {
  ClaimingEntity entity;
  // The name leads the dispatch to the solid's conversion, where queryX returns null and the
  // checked cast throws a host error.
  entity.claimed = OdDbSolid::desc();  // named "AcDbSolid", yet no OdDbSolid
  ON_Mesh mesh;
  EXPECT_EQ(ConvertEntity(OdDbEntityPtr(&entity), mesh), 0);
  // The two names are equal because the text sets the class the object claims beside the class
  // that was wanted.
  EXPECT_EQ(LastErrorText, u"object of class AcDbSolid is not an instance of AcDbSolid");
  EXPECT_EQ(entity.refs, 0);
}

}  // namespace
