// Test support for every area: drawings built in code, a recording HostServices, and the helpers to
// inject host errors and derived classes (library cadhost_testing).
#pragma once

#include "cadhost/runtime/runtime.h"

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cadrt::testing {

// One entry of a polyface as stored: a vertex or a face record, in any order.
struct PolyFaceEntry {
  bool isFaceRecord = false;
  cad::Point3 position;        // vertex
  int refs[4] = {0, 0, 0, 0};  // face record: 1-based, signed, 0 for none
};
PolyFaceEntry vertex(double x, double y, double z);
PolyFaceEntry faceRecord(int r0, int r1, int r2, int r3 = 0);

// Builds a drawing in code by feeding the database's DrawingSink side, in the order of the calls.
// Every add returns the new entity's id. Layer defaults to "0", handles count up from 0x100 unless
// given.
class DrawingBuilder {
 public:
  explicit DrawingBuilder(std::string name = "test.dxf");

  // Options for the next entity only.
  DrawingBuilder& onLayer(std::u16string layer);
  DrawingBuilder& withHandle(uint64_t handle);
  DrawingBuilder& inPaperSpace();
  // Group 62: 0 by block, 256 by layer (the default), else a colour index.
  DrawingBuilder& withColour(int colour);
  // Group 420: 0xRRGGBB, drawn instead of the colour number.
  DrawingBuilder& withTrueColour(int32_t rgb);

  OdDbObjectId addFace(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2, cad::Point3 c3,
                       int invisibleEdges = 0);
  OdDbObjectId addTriangle(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2);
  // Corners in the solid's own coordinate system (OCS of extrusion), as a DXF file stores them.
  OdDbObjectId addSolid(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2, cad::Point3 c3,
                        cad::Point3 extrusion = {0, 0, 1}, double thickness = 0);
  OdDbObjectId addTrace(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2, cad::Point3 c3);
  OdDbObjectId addPolyFaceMesh(const std::vector<PolyFaceEntry>& entries);
  // flags as group 70 (1 closed in M, 32 closed in N) are set from closedM and closedN.
  OdDbObjectId addPolygonMesh(int m, int n, bool closedM, bool closedN,
                              const std::vector<cad::Point3>& vertices);
  OdDbObjectId addPolyline2d(const std::vector<cad::Point3>& points, bool closed = false);
  OdDbObjectId addPolyline3d(const std::vector<cad::Point3>& points, bool closed = false);
  OdDbObjectId addLwPolyline(const std::vector<cad::Point3>& xyBulge, bool closed = false);
  OdDbObjectId addLine(cad::Point3 start, cad::Point3 end);
  OdDbObjectId addPoint(cad::Point3 at);
  OdDbObjectId addCircle(cad::Point3 centre, double radius);
  OdDbObjectId addArc(cad::Point3 centre, double radius, double startDeg, double endDeg);
  OdDbObjectId addEllipse(cad::Point3 centre, cad::Point3 majorAxis, double ratio);
  // Level-0 vertices and the face list as a DXF MESH stores it (count, then 0-based indices);
  // subdivisionLevel as group 91 (above 0: shown smoothed).
  OdDbObjectId addSubDMesh(const std::vector<cad::Point3>& vertices,
                           const std::vector<int32_t>& faceList, int subdivisionLevel = 0);
  OdDbObjectId addText(cad::Point3 at, std::u16string text, bool isMText = false);
  // A TEXT or MTEXT with every field of its record.
  OdDbObjectId addText(const cad::Text& text);
  OdDbObjectId addInsert(std::u16string blockName, cad::Point3 at, int columns = 1, int rows = 1);
  // A reference with every field of its record; attributes: the ATTRIB records that follow it.
  OdDbObjectId addInsert(const cad::Insert& data, uint32_t attributes = 0);
  // The entities added between beginBlock and endBlock are the block's.
  DrawingBuilder& beginBlock(std::u16string name, cad::Point3 base = {0, 0, 0});
  DrawingBuilder& endBlock();
  // Any other DXF type, e.g. "HATCH": a plain AcDbEntity.
  OdDbObjectId addOther(std::string dxfType);

  // For a selection that holds an object that is no entity: database().layerId(u"0").
  Database& database() { return *m_db; }
  // The finished drawing (compacted); the builder is empty afterwards.
  std::unique_ptr<Database> finish();

 private:
  cad::EntityCommon nextCommon(std::string_view dxfType);

  std::unique_ptr<Database> m_db;
  std::u16string m_layer = u"0";
  std::optional<uint64_t> m_handle;
  bool m_paper = false;
  int m_colour = 256;
  int32_t m_trueColour = -1;
  uint64_t m_nextHandle = 0x100;
  std::string m_typeStorage;
};

// Records what the runtime prints and asks; answers selections from a queue. Installs itself on
// construction and restores the default services on destruction.
// Everything a database stores, one line a record, array entry or table row, with numbers exact:
// two databases hold the same drawing exactly when their listings are equal.
std::string listStorage(const Database& db);

class RecordingHostServices : public HostServices {
 public:
  RecordingHostServices();
  ~RecordingHostServices() override;

  // The next selection's answer: these ids, or a cancel.
  void queueSelection(std::vector<OdDbObjectId> ids);
  void queueCancel();

  // Everything printed, joined, and each print on its own.
  std::u16string printedText() const;
  std::string printedUtf8() const;
  std::vector<std::u16string> prints;
  std::vector<std::u16string> prompts;
  struct Command {
    std::u16string name;
    std::vector<std::u16string> args;
  };
  std::vector<Command> commands;
  std::vector<std::u16string> menuCommands;

  void print(std::u16string_view text) override;
  // With an empty queue the selection is cancelled.
  std::optional<std::vector<OdDbObjectId>> select(Database& db,
                                                  std::u16string_view prompt) override;
  void runCommand(std::u16string_view name, std::span<const std::u16string> args) override;
  void runMenuCommand(std::u16string_view text) override;

 private:
  std::deque<std::optional<std::vector<OdDbObjectId>>> m_answers;
};

}  // namespace cadrt::testing
