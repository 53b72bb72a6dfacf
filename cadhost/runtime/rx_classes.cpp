// Class descriptors: the registry, the desc() and isA() of every host class, and the host defaults
// of OdRxObject.
#include "cadhost/runtime/rx_classes.h"

#include "cadhost/runtime/runtime.h"
#include "host/host.h"

#include <map>
#include <memory>
#include <vector>

namespace cadrt {
namespace {

// Keeps one descriptor per class name and answers type questions by comparing descriptor pointers
// along the parent chain. A desc() creates its descriptor on first use through addClass, and
// evaluating the parent's desc() as an argument makes the parent exist first. registerClass and
// findClass go through entityClasses() beforehand, so the built-in entity names are already in
// place. Casts run from isA() through isDerivedFrom() to queryX(), which returns null on a
// mismatch, or x(), which throws instead.
class RxClass final : public OdRxClass {
 public:
  RxClass(std::u16string_view name, OdRxClass* parent, bool builtin)
      : m_name(name), m_parent(parent), m_builtin(builtin) {}
  OdString name() const override { return m_name; }
  OdRxClass* myParent() const override { return m_parent; }
  bool builtin() const { return m_builtin; }

 private:
  OdString m_name;
  OdRxClass* m_parent;
  bool m_builtin;
};

// The vector owns the descriptors and the map only points at them. Holding each through a
// unique_ptr keeps its address fixed as the vector grows, which matters because callers keep and
// compare these pointers. The transparent std::less<> lets find() take a string_view without
// building a string.
struct Registry {
  std::map<std::u16string, RxClass*, std::less<>> byName;
  std::vector<std::unique_ptr<RxClass>> all;
};

// Never destroyed: class descriptors must outlive every static object that might still name them.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

OdRxClass* addClass(std::u16string_view name, OdRxClass* parent, bool builtin) {
  Registry& r = registry();
  // Repeating a definition returns the first descriptor, provided both the parent and the built-in
  // flag match. Registering u"AcDbLine" therefore throws even with AcDbCurve as parent, since the
  // flags differ.
  if (auto it = r.byName.find(name); it != r.byName.end()) {
    if (it->second->myParent() == parent && builtin == it->second->builtin()) return it->second;
    throw OdError(eDuplicateKey,
                  OdString(u"class ") + OdString(name) + OdString(u" is already defined"));
  }
  r.all.push_back(std::make_unique<RxClass>(name, parent, builtin));
  RxClass* cls = r.all.back().get();
  r.byName.emplace(std::u16string(name), cls);
  return cls;
}

}  // namespace

OdRxClass* defineBuiltinClass(std::u16string_view name, OdRxClass* parent) {
  return addClass(name, parent, true);
}

OdRxClass* registerClass(std::u16string_view name, OdRxClass* parent) {
  // A null parent is kept for the root, OdRxObject, which is defined without passing through here.
  if (!parent)
    throw OdError(eInvalidInput,
                  OdString(u"class ") + OdString(name) + OdString(u" needs a parent class"));
  entityClasses();  // built-in names first, so that a test cannot take one of them
  return addClass(name, parent, false);
}

OdRxClass* findClass(std::u16string_view name) {
  // Descriptors are created lazily, so without this call a lookup made early in the process would
  // miss built-in entity classes.
  entityClasses();
  Registry& r = registry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

const EntityClasses& entityClasses() {
  // Runs once, on the first call. Nothing in here may call registerClass or findClass, as they
  // would re-enter this initialiser while it is still running. Parents must be assigned before
  // their children: c.curve is read by the seven definitions after it and would still be null if
  // moved below them.
  static const EntityClasses classes = [] {
    EntityClasses c{};
    OdRxClass* entity = OdDbEntity::desc();
    // Make sure the classes with C++ interfaces exist too, so findClass knows them.
    OdDbFace::desc(), OdDbSolid::desc(), OdDbPolyFaceMesh::desc(), OdDbPolygonMesh::desc();
    OdDbPolyFaceMeshVertex::desc(), OdDbFaceRecord::desc(), OdDbPolygonMeshVertex::desc();
    c.curve = defineBuiltinClass(u"AcDbCurve", entity);
    c.line = defineBuiltinClass(u"AcDbLine", c.curve);
    c.circle = defineBuiltinClass(u"AcDbCircle", c.curve);
    c.arc = defineBuiltinClass(u"AcDbArc", c.curve);
    c.ellipse = defineBuiltinClass(u"AcDbEllipse", c.curve);
    c.polyline2d = defineBuiltinClass(u"AcDb2dPolyline", c.curve);
    c.polyline3d = defineBuiltinClass(u"AcDb3dPolyline", c.curve);
    c.lwPolyline = defineBuiltinClass(u"AcDbPolyline", c.curve);
    c.trace = defineBuiltinClass(u"AcDbTrace", entity);
    c.blockReference = defineBuiltinClass(u"AcDbBlockReference", entity);
    // Deriving from the block reference makes isKindOf() with AcDbBlockReference accept these too.
    c.mInsertBlock = defineBuiltinClass(u"AcDbMInsertBlock", c.blockReference);
    c.text = defineBuiltinClass(u"AcDbText", entity);
    c.mText = defineBuiltinClass(u"AcDbMText", entity);
    c.point = defineBuiltinClass(u"AcDbPoint", entity);
    c.subDMesh = defineBuiltinClass(u"AcDbSubDMesh", entity);
    // This branch hangs off AcDbObject rather than AcDbEntity, so a layer record fails a cast to
    // entity.
    c.symbolTableRecord = defineBuiltinClass(u"AcDbSymbolTableRecord", OdDbObject::desc());
    c.layerTableRecord = defineBuiltinClass(u"AcDbLayerTableRecord", c.symbolTableRecord);
    return c;
  }();
  return classes;
}

}  // namespace cadrt

// ParentDesc is evaluated inside the function-local static, on the first desc() call, so the order
// in which source files initialise their statics does not matter. A subclass that does not
// override isA() reports its nearest base that does.
#define CADRT_DEFINE_CLASS(Class, Name, ParentDesc)                            \
  OdRxClass* Class::desc() {                                                   \
    static OdRxClass* const cls = cadrt::defineBuiltinClass(Name, ParentDesc); \
    return cls;                                                                \
  }                                                                            \
  OdRxClass* Class::isA() const { return Class::desc(); }

// The null parent marks the root and ends the walk in isDerivedFrom().
OdRxClass* OdRxObject::desc() {
  static OdRxClass* const cls = cadrt::defineBuiltinClass(u"OdRxObject", nullptr);
  return cls;
}

CADRT_DEFINE_CLASS(OdRxClass, u"OdRxClass", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdRxIterator, u"OdRxIterator", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdRxModule, u"OdRxModule", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdEdCommand, u"OdEdCommand", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdEdUserIO, u"OdEdUserIO", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdEdCommandContext, u"OdEdCommandContext", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdEdCommandStack, u"OdEdCommandStack", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdSelectionSetIterator, u"OdSelectionSetIterator", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdSelectionSet, u"OdSelectionSet", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdDbUserIO, u"OdDbUserIO", OdEdUserIO::desc())
CADRT_DEFINE_CLASS(OdDbCommandContext, u"OdDbCommandContext", OdEdCommandContext::desc())
CADRT_DEFINE_CLASS(OdDbDatabase, u"AcDbDatabase", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdDbObject, u"AcDbObject", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdDbEntity, u"AcDbEntity", OdDbObject::desc())
CADRT_DEFINE_CLASS(OdDbObjectIterator, u"OdDbObjectIterator", OdRxObject::desc())
CADRT_DEFINE_CLASS(OdDbFace, u"AcDbFace", OdDbEntity::desc())
CADRT_DEFINE_CLASS(OdDbSolid, u"AcDbSolid", OdDbEntity::desc())
CADRT_DEFINE_CLASS(OdDbPolyFaceMesh, u"AcDbPolyFaceMesh", OdDbEntity::desc())
CADRT_DEFINE_CLASS(OdDbPolyFaceMeshVertex, u"AcDbPolyFaceMeshVertex", OdDbEntity::desc())
CADRT_DEFINE_CLASS(OdDbFaceRecord, u"AcDbFaceRecord", OdDbEntity::desc())
CADRT_DEFINE_CLASS(OdDbPolygonMesh, u"AcDbPolygonMesh", OdDbEntity::desc())
CADRT_DEFINE_CLASS(OdDbPolygonMeshVertex, u"AcDbPolygonMeshVertex", OdDbEntity::desc())

bool OdRxClass::isDerivedFrom(const OdRxClass* other) const {
  if (!other) return false;
  // The walk starts at the class itself, so a class counts as derived from itself. AcDbArc asked
  // about AcDbEntity passes AcDbArc and AcDbCurve, then matches on the third step.
  for (const OdRxClass* c = this; c; c = c->myParent())
    if (c == other) return true;
  return false;
}

OdRxObject::~OdRxObject() = default;

OdRxObjectPtr OdRxObject::cast(const OdRxObject* object) { return OdRxObjectPtr(object); }

OdRxObject* OdRxObject::queryX(const OdRxClass* protocolClass) const {
  if (!protocolClass || !isA()->isDerivedFrom(protocolClass)) return nullptr;
  auto* self = const_cast<OdRxObject*>(this);
  // The reference is taken for the caller, who has to release it. The const_cast is needed because
  // addRef() is not const.
  self->addRef();
  return self;
}

OdRxObject* OdRxObject::x(const OdRxClass* protocolClass) const {
  OdRxObject* answer = queryX(protocolClass);
  // A null protocolClass ends up here as well, and the error then names the wanted class as
  // unknown.
  if (!answer) throw OdError_NotThatKindOfClass(isA(), protocolClass);
  return answer;
}

OdRxClass* OdRxObject::isA() const { return OdRxObject::desc(); }
// A constant that ignores addRef() and release(); a class that counts its references overrides
// this to report them.
long OdRxObject::numRefs() const { return 1; }

OdRxObjectPtr OdRxObject::clone() const {
  // isA() is virtual, so the message names the object's own class rather than OdRxObject.
  throw OdError(eNotApplicable,
                OdString(u"objects of class ") + isA()->name() + OdString(u" cannot be cloned"));
}

void OdRxObject::copyFrom(const OdRxObject*) {
  throw OdError(eNotApplicable,
                OdString(u"objects of class ") + isA()->name() + OdString(u" cannot be copied"));
}

OdRx::Ordering OdRxObject::comparedTo(const OdRxObject*) const { return OdRx::kNotOrderable; }
// Equality defaults to identity, so a null argument gives false and two objects with the same
// contents differ.
bool OdRxObject::isEqualTo(const OdRxObject* other) const { return other == this; }
bool OdRxObject::isKindOf(const OdRxClass* someClass) const {
  return isA()->isDerivedFrom(someClass);
}
