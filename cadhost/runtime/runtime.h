// The host runtime as the shell sees it: open drawings, the services the shell installs (printing,
// selecting, host commands), host variables, the current drawing and running a command.
#pragma once

#include "cadhost/dxf/drawing_sink.h"
#include "host/od_db_object.h"
#include "host/od_ed_command.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cadrt {

struct DrawingStore;  // the database's storage (cadhost/runtime/drawing_store.h)

struct Extents {
  cad::Point3 min, max;
};

struct LayerInfo {
  std::u16string name;
  int colour = 7;    // absolute value of the table's colour
  bool off = false;  // the table gave a negative colour
  bool frozen = false;
  int32_t trueColour = -1;  // group 420: 0xRRGGBB, shown instead of colour; -1 none
};

struct BlockInfo {
  std::u16string name;
  cad::Point3 base;
  uint64_t handle = 0;
  size_t entityCount = 0;
  // What its own entities draw, in block coordinates (the references among them at their
  // insertion points only); none for a block without geometry.
  std::optional<Extents> extents = {};
};

using HeaderValue = std::variant<std::u16string, int64_t, cad::Point3>;

// What the shell shows of one entity.
struct EntityInfo {
  std::string dxfType;       // "3DFACE", "POLYLINE", ... (as written for types the host keeps as
                             // plain entities)
  std::u16string className;  // the host class name, e.g. u"AcDbPolyFaceMesh"
  std::u16string layer;
  uint64_t handle = 0;
  bool paperSpace = false;
};

// One open drawing: model space in drawing order, paper space apart, blocks, layers, header
// variables and the reader's warnings. Fill it through its DrawingSink side (the DXF reader, or
// cadrt::testing::DrawingBuilder). Every object opened from it must be released before it is
// destroyed.
class Database final : public OdDbDatabase, public cad::DrawingSink {
 public:
  // name: the drawing's file path (or a test name), used in messages.
  explicit Database(std::string name);
  ~Database() override;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& name() const;

  // Ids in drawing order. Entities inside blocks belong to neither space.
  std::vector<OdDbObjectId> modelSpaceIds() const;
  std::vector<OdDbObjectId> paperSpaceIds() const;
  size_t modelSpaceCount() const;
  // The sub-entities of a polyface (vertices and face records) or polygon mesh (vertices) in stored
  // order; empty for other entities.
  std::vector<OdDbObjectId> subEntityIds(OdDbObjectId owner) const;
  // The layer table record of that name (an OdDbObject of class "AcDbLayerTableRecord", not an
  // entity); the null id when the drawing has no such layer.
  OdDbObjectId layerId(std::u16string_view name) const;
  // The entity of that handle in either space or a block; the null id when none.
  OdDbObjectId findByHandle(uint64_t handle) const;
  // Throws OdError(eInvalidInput) for an id of another database or the null id.
  EntityInfo describe(OdDbObjectId id) const;
  // Model-space entities counted by DXF type and by layer.
  std::map<std::string, size_t> countByType() const;
  std::map<std::u16string, size_t> countByLayer() const;
  // The box around every model-space point received (corners, vertices, centres with radii);
  // nullopt when model space holds no geometry.
  std::optional<Extents> extents() const;
  const std::vector<std::string>& warnings() const;
  // The format of the file the drawing was read from: "DXF" (also for drawings built in code) or
  // "DWG".
  const std::string& fileFormat() const;
  void setFileFormat(std::string format);
  const std::map<std::string, HeaderValue>& headerVariables() const;
  const std::vector<LayerInfo>& layers() const;
  // Turns the layer at `index` of layers() on or off, freezes or thaws it (-LAYER); the views
  // walk the drawing again to show it.
  void setLayerState(size_t index, bool off, bool frozen);
  // How the drawing was looked at when saved (its VPORT table's *ACTIVE entry), if it says.
  const std::optional<cad::Viewport>& activeViewport() const;
  const std::vector<BlockInfo>& blocks() const;
  // Bytes held by the entity storage (records, coordinates, sub-entities); for benchmarks.
  size_t storageBytes() const;
  // Gives unused reserve back; the reader's caller does this once the drawing is read.
  void compact();
  // Gives every entity without a handle, or with a handle an earlier entity has, a fresh one above
  // every handle of the drawing, as a CAD program's audit does, and adds a warning that names
  // them: a handle then names one entity (a pick, "handle 2F", "remove handle"). The reader's
  // caller does this once the drawing is read.
  void makeHandlesUnique();

  // Test support: opening id throws a copy of error, of its own type (e.g. an
  // OdError_NotThatKindOfClass stays one); opening id gives null.
  template <class Error>
  void setOpenFault(OdDbObjectId id, const Error& error) {
    setOpenFaultException(id, std::make_exception_ptr(error));
  }
  void setOpenFaultException(OdDbObjectId id, std::exception_ptr error);
  void setOpensAsNull(OdDbObjectId id);
  // Test support: the entity or sub-entity reports entityClass (registered with registerClass)
  // instead of its own class. entityClass must derive from the entity's own class; otherwise
  // OdError(eInvalidInput).
  void setEntityClass(OdDbObjectId id, OdRxClass* entityClass);
  // The id of the entity the sink received last.
  OdDbObjectId lastEntityId() const;

  // The runtime's open path behind OdDbObjectId::safeOpenObject.
  OdDbObjectPtr openObject(uint64_t key, OdDb::OpenMode mode, bool openErasedOne);
  DrawingStore& store() { return *m_store; }
  const DrawingStore& store() const { return *m_store; }

  // OdRxObject: a database lives as long as its owner keeps it; references are not counted.
  void addRef() override {}
  void release() override {}
  OdRxClass* isA() const override;

  // cad::DrawingSink
  void setTextVariable(std::string_view name, std::u16string_view value) override;
  void setIntVariable(std::string_view name, int64_t value) override;
  void setPointVariable(std::string_view name, const cad::Point3& value) override;
  void addLayer(std::u16string_view name, int colour, bool frozen) override;
  void setActiveViewport(const cad::Viewport& viewport) override;
  void setLayerTrueColour(std::u16string_view name, int32_t rgb) override;
  void beginBlock(std::u16string_view name, const cad::Point3& base, uint64_t handle) override;
  void endBlock() override;
  // Stores the entity as it comes; the reader has checked it against the host's limits (a caller
  // that builds entities itself keeps to what entity_records.h promises).
  void addEntity(const cad::EntityCommon& common, const cad::EntityData& entity) override;
  void addWarning(std::string_view message) override;
  // Entities stored on reader threads, a batch of them taken at a time.
  std::unique_ptr<cad::EntityBatch> makeBatch() override;
  bool takeBatch(cad::EntityBatch& batch) override;

 private:
  std::unique_ptr<DrawingStore> m_store;
};

// Reads the drawing into a new database: a DXF file, or a DWG file (known by its first bytes)
// through the DWG reader program. On failure returns null and sets error to the reader's
// diagnostic ("house.dxf:4711: error: ...", "house.dwg: error: ...").
std::unique_ptr<Database> openDrawing(const std::string& path, std::string& error);
// Tests: reads DXF bytes into `db` with that many reader threads and pieces of that size (0: the
// reader's defaults), as openDrawing reads a file, compacting what was read; false and the
// diagnostic in `error` on failure.
bool readDrawingBytes(Database& db, std::string_view bytes, std::string& error, int jobs = 0,
                      size_t pieceBytes = 0);

// What the shell (or a test) supplies to the runtime. Every text is UTF-16.
class HostServices {
 public:
  virtual ~HostServices() = default;
  // Text for the command line, as the user IO's putString and sds_printf give it.
  virtual void print(std::u16string_view text) = 0;
  // Lets the user select objects of db after showing prompt; nullopt when the user cancelled (the
  // runtime then throws OdEdCancel).
  virtual std::optional<std::vector<OdDbObjectId>> select(Database& db,
                                                          std::u16string_view prompt) = 0;
  // A host command from sds_command, e.g. name u"_menuload" with args {path}.
  virtual void runCommand(std::u16string_view name, std::span<const std::u16string> args) = 0;
  // A menu command from sds_menucmd, e.g. u"P10=+Vantril.pop1".
  virtual void runMenuCommand(std::u16string_view text) = 0;
};

// The services in use; null restores the default (prints to standard output as UTF-8, cancels
// every selection, ignores host and menu commands). The runtime does not own them.
void setHostServices(HostServices* services);
HostServices& hostServices();

// Host variables, by name ignoring case. "_VERNUM" is "10.0" and "EXPERT" "0" until set.
void setVariable(std::u16string_view name, std::u16string_view value);
std::optional<std::u16string> getVariable(std::u16string_view name);

// Runs command with a fresh OdDbCommandContext for db (its user IO prints and selects through
// hostServices()), or with a null context when db is null. Exceptions (OdError, OdEdCancel, ...)
// propagate to the caller after every reference of the context has been released.
void executeCommand(OdEdCommand* command, Database* dbOrNull);

// A class named name derived from parent, e.g. registerClass(u"MyFace", OdDbFace::desc()).
// Registering a name again with the same parent gives the same class; with another parent, or a
// name of a built-in class, throws OdError(eDuplicateKey). Classes live as long as the process.
OdRxClass* registerClass(std::u16string_view name, OdRxClass* parent);
// A class by name (built-in or registered); null when none.
OdRxClass* findClass(std::u16string_view name);

// Counted objects the runtime made that hold at least one reference now (opened objects,
// iterators, selection sets, contexts, user IO, the command stack while referenced). A test takes
// it before and after: equal counts mean every reference was released.
long liveObjectCount();

}  // namespace cadrt
