// Section and record assembly of the DXF reader: the section structure, and one loop that reads
// any record by its kind's grammar (dxf_entity_kinds.cpp). Damage to the structure ends the
// reading with an InputError; a bad value spoils only the entity it is in, which is dropped with a
// warning.
#include "cadhost/dxf/dxf_parser.h"

#include "cadhost/dxf/dxf_entity_kinds.h"
#include "cadhost/dxf/dxf_grammar.h"
#include "cadhost/dxf/dxf_group_stream.h"
#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_pieces.h"
#include "cadhost/dxf/dxf_record_pieces.h"
#include "cadhost/dxf/dxf_text.h"
#include "cadhost/dxf/dxf_values.h"
#include "cadhost/dxf/ignoring_sink.h"
#include "platform/text/ascii_text.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cad::dxf {
namespace {

constexpr int kMaxWarnings = 1000;

// The plan of a piece's reader, which reads on its thread alone.
const ReadPlan kOneThread;

// Equal bytes. The record type and the layer are compared once a record, and are short: up to
// 16 bytes they are compared as two words that may overlap, without a call.
inline bool sameBytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  const auto differ = [](const char* x, const char* y, auto word) {
    std::memcpy(&word, x, sizeof word);
    decltype(word) other;
    std::memcpy(&other, y, sizeof other);
    return word != other;
  };
  if (n >= 8 && n <= 16)
    return !differ(p, q, uint64_t{}) && !differ(p + n - 8, q + n - 8, uint64_t{});
  if (n >= 4 && n < 8)
    return !differ(p, q, uint32_t{}) && !differ(p + n - 4, q + n - 4, uint32_t{});
  if (n < 4) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  return std::memcmp(p, q, n) == 0;
}

constexpr int kMaxTalliedTypes = 256;

struct TypeTally {
  std::string type;
  uint64_t count = 0;
  uint64_t firstPos = 0;
};

// Records of the TABLES and BLOCKS sections that the host keeps.
struct LayerFields {
  int flags = 0;
};
struct BlockFields {
  Point3 base;
};

// An entity whose children (VERTEX, ATTRIB) are being read.
struct OpenEntity {
  const KindGrammar* kind = nullptr;
  bool damaged = false;
  RecordDamage damage;
};

// Where a piece's reader keeps what the sink would get: a piece holds only entities.
class PieceSink : public IgnoringSink {
 public:
  PieceRecords* piece = nullptr;

  void addEntity(const EntityCommon& common, const EntityData& entity) override {
    piece->add(common, entity);
  }
};

// How text is decoded, as the header set it: a piece's reader decodes as the caller's does.
struct DecoderSetting {
  std::string version, codePage;
};

// One of two readers, by how it is made: the caller's reader of the whole drawing (run), or a
// piece's reader on a worker thread (readPiece; piece_ is set). Both read records with the same
// loop (readEntities and what it calls); warn, emit's tally of unsupported kinds, pairStart and
// isPieceBoundary are where the two differ. One class and one file, so that the loop's steps stay
// local and inline into it: split into classes of their own (a base with the loop), they read a
// binary drawing with 2.5% more instructions, the compiler inlining less.
class Parser {
 public:
  // The caller's reader.
  Parser(InputWindow& input, const ReadPlan& plan, std::string_view name, DrawingSink& sink)
      : reader_(input, plan),
        input_(input),
        plan_(plan),
        name_(name),
        sink_(sink),
        binary_(reader_.isBinary()),
        takesRuns_(reader_.takesRuns()) {
    setUpScratch();
  }
  // A reader of pieces of `input` (wholly in memory) on a worker thread.
  Parser(InputWindow& input, Format format, const DecoderSetting& setting, PieceSink& sink)
      : reader_(input, format),
        input_(input),
        plan_(kOneThread),
        sink_(sink),
        binary_(format != Format::Ascii),
        takesRuns_(reader_.takesRuns()) {
    setUpScratch();
    configureDecoder(setting);
  }

  // The caller's reader: the whole drawing.
  void run();
  // A piece's reader: reads the entities of `piece` (see dxf_record_pieces.h) from its first record
  // that no entity before it can own. Never throws: a fault is kept in the piece.
  void readPiece(PieceRecords& piece, uint64_t dataStart);

 private:
  // The group stream. g_ holds the current group while has_ is true.
  bool advance() { return has_ = reader_.next(g_); }
  // Inline: it runs once a group.
  void advanceInSection() {
    if (!advance()) failInSection();
  }
  [[noreturn]] void failInSection();
  bool atRecord(std::string_view type) const { return g_.code == 0 && trimmed(g_.text) == type; }

  [[noreturn]] void fail(uint64_t pos, std::string text) {
    throw InputError{std::move(text), pos, binary_};
  }
  void warn(uint64_t pos, const std::string& text);

  // The caller's reader: sections other than ENTITIES and BLOCKS. Header variables up to the
  // section's ENDSEC (true), or, after a stray ENDSEC, up to the next SECTION or EOF (false; that
  // group is not consumed).
  bool readHeader(bool afterEndsec);
  void readHeaderVariable();
  void readTables();
  void skipSection();
  void checkSectionEnd();

  // The record loop, both readers': the records of the ENTITIES or BLOCKS section.
  void readEntities(bool blocksSection);

  // Reads the groups of the record whose 0 group is current, up to the next 0 group, by `rules`
  // into `base` and `s`. Returns false when a value spoiled the record (damage_ says how); the rest
  // of the record is still read, for its handle.
  bool readRecord(const RuleSet& rules, void* base, RecordScratch& s,
                  const KindGrammar* positional = nullptr);
  void fill(const GroupRule& rule, char* base, RecordScratch& s);

  void readBlockRecord(bool blocksSection);
  void readEntity(const KindGrammar& kind);
  void readChild();
  void finishOpenEntity(uint64_t pos, const char* endedBy);
  void emit(const KindGrammar& kind, bool ok, const RecordDamage& damage);
  void warnDropped(std::string_view what, uint64_t handle, const RecordDamage& damage,
                   const char* consequence);
  EntityCommon common();
  // The caller's reader: the summary of unsupported kinds.
  void tally(std::string_view type, uint64_t pos);
  void tallyUnsupported();

  void setUpScratch() {
    for (RecordScratch* s : {&scratch_, &childScratch_, &sectionScratch_}) {
      s->binary = binary_;
      s->decoder = &decoder_;
    }
  }
  // False when the code page is unknown (text is then read as ANSI_1252).
  bool configureDecoder(const DecoderSetting& setting) {
    const bool known = decoder_.configure(setting.version, setting.codePage);
    if (!setting.version.empty()) decoderSetting_.version = setting.version;
    if (!setting.codePage.empty()) decoderSetting_.codePage = setting.codePage;
    layerCached_ = false;
    return known;
  }
  // The reading looks for the start of the next piece not yet handed out, if there is one.
  void watchNextPiece() {
    watch_ = pieces_->next() < pieces_->count()
                 ? reinterpret_cast<uintptr_t>(input_.data() + pieces_->beginOf(pieces_->next()))
                 : UINTPTR_MAX;
  }
  // Where the pair of the current group starts in the input.
  uint64_t pairStart() const;
  // Whether this record, the start of an entity that no entity before it can own, is where the
  // piece being read ends (a piece's reader) or where pieces read ahead take over (the caller's).
  bool isPieceBoundary(bool blocksSection);
  // A piece's reader: where its records start.
  bool findPieceStart();
  // The caller's reader: pieces read ahead in the ENTITIES section, handed over in order.
  void startPieces();
  bool handOverPieces();
  void handOver(PieceRecords& piece, uint64_t lineBase);

  GroupStream reader_;
  InputWindow& input_;
  const ReadPlan& plan_;
  // The caller's reader: pieces read ahead while in the ENTITIES section. `watch_`: the address
  // from which a record's 0 group is looked at as a boundary (never, when UINTPTR_MAX).
  std::unique_ptr<RecordPieces> pieces_;
  uintptr_t watch_ = UINTPTR_MAX;
  // A piece's reader: the piece, and where its first pair is (no pair starts before).
  PieceRecords* piece_ = nullptr;
  uint64_t pieceFirst_ = 0;
  DecoderSetting decoderSetting_;
  std::string name_;
  DrawingSink& sink_;
  bool binary_;
  bool takesRuns_;  // the stream can hand over pairs without a Group each
  Group g_;
  bool has_ = false;

  TextDecoder decoder_;
  std::string version_;
  std::string section_;
  // What a record of the ENTITIES or BLOCKS section is, by its type.
  enum class RecordClass {
    Entity,
    EndOfSection,   // ENDSEC
    NextSection,    // SECTION or EOF: the section has no ENDSEC
    Untyped,        // an empty type
    BlockBoundary,  // BLOCK, ENDBLK
    SequenceEnd,    // SEQEND
    ChildOnly,      // VERTEX: a child that never stands alone
  };
  void classifyRecordType(std::string_view type);

  std::string recordType_;  // of the record being read
  RecordClass recordClass_ = RecordClass::Untyped;
  const KindGrammar* recordKind_ = nullptr;    // its grammar, once looked up
  const ChildGrammar* recordChild_ = nullptr;  // the child grammar of its type, if any
  std::string entityType_;                     // of the entity in entity_ and scratch_
  RecordScratch scratch_;                      // the entity being read
  RecordScratch childScratch_;                 // its VERTEX or ATTRIB
  RecordScratch sectionScratch_;               // table and block records
  RecordDamage damage_;
  EntityData entity_;
  OpenEntity open_;
  std::u16string layer16_ = u"0";
  bool layerCached_ = false;
  bool activeViewportSeen_ = false;

  bool inBlock_ = false;
  bool skippingBlock_ = false;  // a BLOCK whose own record was spoiled: its entities go too
  std::string blockName_;
  int warnings_ = 0;
  std::vector<TypeTally> unsupported_;
};

// The record types of the TABLES and BLOCKS sections that the host reads; every other record of
// those sections reads no group at all, so that a group means only what its record says.
// Built when the program starts, so that reading allocates nothing for them.
const RuleSet kTableRules{text(2, 0)};
const RuleSet kLayerRules{text(2, 0),
                          {{62, Fill::Colour, 0, 0}, {420, Fill::TrueColour, 0, 0}},
                          int16(70, &LayerFields::flags)};
const RuleSet kViewportRules{text(2, 0),
                             point(16, &Viewport::direction),
                             point(17, &Viewport::target),
                             real(12, &Viewport::centreX),
                             real(22, &Viewport::centreY),
                             real(40, &Viewport::height),
                             real(41, &Viewport::aspect),
                             real(42, &Viewport::lensLength),
                             real(51, &Viewport::twistDeg),
                             int16(71, &Viewport::viewMode)};
const RuleSet kBlockRules{handle(), text(2, 0), point(10, &BlockFields::base)};
const RuleSet kNoRules{};

// -------------------------------------------------------------------------------------------------
// The record loop, shared by the caller's reader and a piece's: records of the ENTITIES and
// BLOCKS sections by their kinds' grammars, into the sink.
// -------------------------------------------------------------------------------------------------

void Parser::warnDropped(std::string_view what, uint64_t handle, const RecordDamage& damage,
                         const char* consequence) {
  warn(damage.pos, recordLabel(what, handle) + ": " + damage.text + "; " + consequence);
}

void Parser::failInSection() {
  fail(reader_.endPos(),
       "unexpected end of file in the " + section_ + " section, expected 0 ENDSEC");
}

void Parser::checkSectionEnd() {
  if (atRecord("EOF") || atRecord("SECTION"))
    fail(g_.codePos,
         "the " + section_ + " section has no 0 ENDSEC before 0 " + std::string(trimmed(g_.text)));
}

void Parser::classifyRecordType(std::string_view type) {
  recordType_ = type;
  recordKind_ = nullptr;
  recordChild_ = childGrammarOf(type);
  if (type == "ENDSEC")
    recordClass_ = RecordClass::EndOfSection;
  else if (type == "EOF" || type == "SECTION")
    recordClass_ = RecordClass::NextSection;
  else if (type.empty())
    recordClass_ = RecordClass::Untyped;
  else if (type == "BLOCK" || type == "ENDBLK")
    recordClass_ = RecordClass::BlockBoundary;
  else if (type == "SEQEND")
    recordClass_ = RecordClass::SequenceEnd;
  else if (recordChild_ && !recordChild_->standsAlone)
    recordClass_ = RecordClass::ChildOnly;
  else
    recordClass_ = RecordClass::Entity;
}

void Parser::readEntities(bool blocksSection) {
  for (;;) {
    if (g_.code != 0)
      fail(g_.codePos, "expected group 0 to start a record in the " + section_ +
                           " section, got group " + std::to_string(g_.code));
    // Records of a type come in runs: sort the type out, and look its grammar up, only when it
    // changes.
    std::string_view next = trimmed(g_.text);
    if (!sameBytes(next, recordType_) || next.empty()) classifyRecordType(next);
    if (recordClass_ == RecordClass::EndOfSection) break;
    if (recordClass_ == RecordClass::NextSection) checkSectionEnd();
    // Every record names its type; without this a run of empty pairs (zeros in a binary file)
    // would make an entity of every two bytes.
    if (recordClass_ == RecordClass::Untyped) fail(g_.codePos, "group 0 without a record type");
    const std::string& type = recordType_;
    if (open_.kind) {
      if (recordChild_ && recordChild_ == open_.kind->child) {
        readChild();
        continue;
      }
      if (recordClass_ == RecordClass::SequenceEnd) {
        readRecord(kNoRules, nullptr, childScratch_);
        finishOpenEntity(0, nullptr);
        continue;
      }
      finishOpenEntity(g_.codePos, type.c_str());
    }
    if (reinterpret_cast<uintptr_t>(g_.text.data()) >= watch_ &&
        recordClass_ == RecordClass::Entity && !recordChild_ && isPieceBoundary(blocksSection)) {
      if (piece_) return;
      continue;
    }
    if (recordClass_ == RecordClass::BlockBoundary) {
      readBlockRecord(blocksSection);
      continue;
    }
    if ((blocksSection && !inBlock_) || skippingBlock_) {
      const uint64_t pos = g_.codePos;
      readRecord(grammarOf({}).rules, nullptr, scratch_);
      if (!skippingBlock_)
        warn(pos, recordLabel(type, scratch_.handle) +
                      " outside any block in the BLOCKS section, ignored");
      continue;
    }
    if (recordClass_ == RecordClass::SequenceEnd || recordClass_ == RecordClass::ChildOnly) {
      const uint64_t pos = g_.codePos;
      readRecord(grammarOf({}).rules, nullptr, scratch_);
      warn(pos, recordLabel(type, scratch_.handle) + (recordClass_ == RecordClass::SequenceEnd
                                                          ? " without a POLYLINE or INSERT, ignored"
                                                          : " without a POLYLINE, ignored"));
      continue;
    }
    if (!recordKind_) recordKind_ = &grammarOf(type);
    readEntity(*recordKind_);
  }
  if (open_.kind) finishOpenEntity(g_.codePos, "ENDSEC");
  if (inBlock_) fail(g_.codePos, "block " + quotedForMessage(blockName_) + " has no ENDBLK");
}

void Parser::readBlockRecord(bool blocksSection) {
  const std::string& type = recordType_;
  if (!blocksSection) fail(g_.codePos, type + " record outside the BLOCKS section");
  const uint64_t pos = g_.codePos;
  RecordScratch& s = sectionScratch_;
  if (type == "ENDBLK") {
    readRecord(kNoRules, nullptr, s);
    if (!inBlock_) {
      warn(pos, "ENDBLK without BLOCK, ignored");
    } else {
      inBlock_ = false;
      if (!skippingBlock_) sink_.endBlock();
      skippingBlock_ = false;
    }
    return;
  }
  BlockFields block;
  bool ok = readRecord(kBlockRules, &block, s);
  if (inBlock_)
    fail(pos, "BLOCK inside block " + quotedForMessage(blockName_) + ", which has no ENDBLK");
  inBlock_ = true;
  blockName_ = s.text[0];
  if (!ok) {
    skippingBlock_ = true;
    warnDropped("BLOCK " + quotedForMessage(blockName_), 0, damage_,
                "block skipped with its entities");
    return;
  }
  sink_.beginBlock(s.decode(0), block.base, s.handle);
}

bool Parser::readRecord(const RuleSet& rules, void* base, RecordScratch& s,
                        const KindGrammar* positional) {
  s.reset(rules, g_.codePos);
  // Normal: by the rules. The others skip groups: those of an embedded object (after "101
  // Embedded Object", R2018 MTEXT), of an application group ("{ACAD_REACTORS" ... "}": its 330s
  // are reactors, not the owner), and, once a value spoiled the record, all but the handle.
  enum class Mode { Normal, Embedded, AppGroup, Damaged } mode = Mode::Normal;
  bool damaged = false;
  char* const target = static_cast<char*>(base);
  uint64_t seen = 0;
  // Pairs taken in a run, without a Group of their own: the record's coordinates, and the groups
  // it does not read (none that ends the record or changes the mode below). The run's seen bits
  // are its own: nothing in the run throws, so they stay in a register.
  struct RunTaker {
    const RuleSet& rules;
    char* target;
    uint64_t seen = 0;
    bool real(int code, double value) {
      const int index = rules.ruleIndex(code);
      if (index < 0) return true;
      const GroupRule& rule = rules.rule(index);
      if (rule.fill != Fill::Real) return false;
      seen |= rule.seenBit;
      std::memcpy(target + rule.offset, &value, sizeof value);
      return true;
    }
    bool passes(int code) const {
      return code != 0 && code != 101 && code != 102 && rules.ruleIndex(code) < 0;
    }
  };
  const bool runs = takesRuns_ && !positional;
  // The next group to look at: after a run where the record reads by its rules.
  const auto advanceInRecord = [&] {
    if (runs && mode == Mode::Normal) {
      RunTaker run{rules, target};
      reader_.takeRun(run);
      seen |= run.seen;
    }
    advanceInSection();
  };
  for (;;) {
    try {
      for (advanceInSection(); g_.code != 0; advanceInRecord()) {
        const int code = g_.code;
        const int index = rules.ruleIndex(code);
        if (mode == Mode::Normal && !positional) {
          if (index >= 0) {
            const GroupRule& rule = rules.rule(index);
            seen |= rule.seenBit;
            // Coordinates are most of a drawing's groups: no jump through fill's switch for them.
            if (rule.fill == Fill::Real) {
              const double v = realValue(g_);
              std::memcpy(target + rule.offset, &v, sizeof v);
            } else {
              fill(rule, target, s);
            }
            continue;
          }
          if (code != 101 && code != 102) continue;
        }
        switch (mode) {
          case Mode::Embedded:
            continue;
          case Mode::AppGroup:
            if (code == 102 && trimmed(g_.text) == "}")
              mode = damaged ? Mode::Damaged : Mode::Normal;
            continue;
          case Mode::Damaged:
          case Mode::Normal:
            break;
        }
        if (code == 101) {
          mode = Mode::Embedded;
          continue;
        }
        if (code == 102) {
          std::string_view t = trimmed(g_.text);
          if (!t.empty() && t[0] == '{') mode = Mode::AppGroup;
          continue;
        }
        if (mode == Mode::Damaged) {
          // Only the handle still matters, to name the entity in the warning.
          if (code == 5 && index >= 0) s.handle = handleValue(g_);
          continue;
        }
        if (positional->positional(entity_, s, g_)) continue;
        if (index < 0) continue;
        seen |= rules.rule(index).seenBit;
        fill(rules.rule(index), target, s);
      }
      s.seen = seen;
      return !damaged;
    } catch (const BadValue& e) {
      if (!damaged) damage_ = {e.text, e.pos};
      damaged = true;
      if (mode == Mode::Normal) mode = Mode::Damaged;
    }
  }
}

void Parser::fill(const GroupRule& rule, char* base, RecordScratch& s) {
  switch (rule.fill) {
    case Fill::Real: {
      const double v = realValue(g_);
      std::memcpy(base + rule.offset, &v, sizeof v);
      return;
    }
    case Fill::Int16: {
      const int v = int16Value(g_);
      std::memcpy(base + rule.offset, &v, sizeof v);
      return;
    }
    case Fill::Int32: {
      const int v = int32Value(g_);
      std::memcpy(base + rule.offset, &v, sizeof v);
      return;
    }
    case Fill::Flag: {
      const bool v = int16Value(g_) == 1;
      std::memcpy(base + rule.offset, &v, sizeof v);
      return;
    }
    case Fill::Wide:
      s.wide[rule.slot] = intValue(g_);
      s.widePos[rule.slot] = g_.valuePos;
      return;
    case Fill::Text:
      s.text[rule.slot].assign(g_.text);
      return;
    case Fill::AppendText:
      s.text[rule.slot].append(g_.text);
      return;
    case Fill::ListX:
      s.points.push_back({realValue(g_), 0, 0});
      return;
    case Fill::ListY:
    case Fill::ListZ: {
      if (s.points.empty())
        s.fail(g_.codePos, "group " + std::to_string(g_.code) + " before the first vertex (group " +
                               std::to_string(rule.offset) + ")");
      const double v = realValue(g_);
      (rule.fill == Fill::ListY ? s.points.back().y : s.points.back().z) = v;
      return;
    }
    case Fill::Handle:
      s.handle = handleValue(g_);
      return;
    case Fill::Layer:
      // Most entities repeat the layer of the one before: keep its bytes and decoding then.
      if (!sameBytes(s.layer, g_.text)) {
        s.layer.assign(g_.text);
        s.layerChanged = true;
      }
      s.hasLayer = true;
      return;
    case Fill::Colour:
      s.colour = int16Value(g_);
      s.colourSeen = true;
      return;
    case Fill::TrueColour:
      // The colour is the low 24 bits; some writers set bits above them (an alpha, a colour
      // method, the value written unsigned), which say nothing of the colour.
      s.trueColour = static_cast<int32_t>(intValue(g_) & 0xFFFFFF);
      return;
    case Fill::PaperSpace:
      s.paperSpace = int16Value(g_) == 1;
      return;
  }
}

void Parser::readEntity(const KindGrammar& kind) {
  if (!sameBytes(entityType_, recordType_)) entityType_ = recordType_;
  void* base = kind.start(entity_, recordType_);
  bool ok = readRecord(kind.rules, base, scratch_, kind.positional ? &kind : nullptr);
  if (ok && kind.finish) {
    try {
      kind.finish(entity_, scratch_);
    } catch (const BadValue& e) {
      damage_ = {e.text, e.pos};
      ok = false;
    }
  }
  if (kind.child && (!kind.childrenFollow || kind.childrenFollow(entity_))) {
    // Completed at its SEQEND, or by the next record that is not its child.
    open_ = {&kind, !ok, damage_};
    return;
  }
  emit(kind, ok, damage_);
}

void Parser::readChild() {
  const ChildGrammar& child = *open_.kind->child;
  void* base = open_.damaged || !child.start ? nullptr : child.start(scratch_);
  bool ok = readRecord(base ? child.rules : kNoRules, base, childScratch_);
  if (open_.damaged) return;
  if (ok && child.finish) {
    try {
      child.finish(scratch_, childScratch_);
    } catch (const BadValue& e) {
      damage_ = {e.text, e.pos};
      ok = false;
    }
  }
  if (!ok) open_ = {open_.kind, true, damage_};
}

void Parser::finishOpenEntity(uint64_t pos, const char* endedBy) {
  const KindGrammar& kind = *open_.kind;
  OpenEntity entity = open_;
  open_ = {};
  if (endedBy)
    warn(pos, recordLabel(entityType_, scratch_.handle) + ": no SEQEND, ended by " + endedBy);
  bool ok = !entity.damaged;
  if (ok && kind.finishWithChildren) {
    try {
      kind.finishWithChildren(entity_, scratch_);
    } catch (const BadValue& e) {
      entity.damage = {e.text, e.pos};
      ok = false;
    }
  }
  emit(kind, ok, entity.damage);
}

void Parser::emit(const KindGrammar& kind, bool ok, const RecordDamage& damage) {
  const std::string_view type = entityType_;
  if (!ok) {
    warnDropped(type, scratch_.handle, damage, "entity skipped");
    return;
  }
  for (const RecordDamage& note : scratch_.notes) warn(note.pos, note.text);
  sink_.addEntity(common(), entity_);
  if (isOtherKind(kind)) {
    if (piece_)
      piece_->addUnsupported(type, scratch_.recordPos);
    else
      tally(type, scratch_.recordPos);
  }
}

EntityCommon Parser::common() {
  EntityCommon c;
  c.dxfType = entityType_;
  c.handle = scratch_.handle;
  if (scratch_.hasLayer) {
    if (scratch_.layerChanged || !layerCached_) {
      decoder_.decode(scratch_.layer, layer16_);
      scratch_.layerChanged = false;
      layerCached_ = true;
    }
    c.layer = layer16_;
  }
  c.colour = scratch_.colour;
  c.trueColour = scratch_.trueColour;
  c.paperSpace = scratch_.paperSpace;
  c.where = {scratch_.recordPos, binary_};
  return c;
}

uint64_t Parser::pairStart() const {
  if (binary_) return g_.codePos;
  // The code's line ends just before the value's: the pair starts after the line end before it.
  const char* data = input_.data();
  const char* floor = data + (piece_ ? pieceFirst_ : reader_.dataStart());
  const char* p = g_.text.data() - 1;
  while (p > floor && p[-1] != '\n') --p;
  return static_cast<uint64_t>(p - data);
}

// -------------------------------------------------------------------------------------------------
// A piece's reader, on a worker thread (piece_ set): the entities of one piece of the ENTITIES
// section, kept in the piece for the caller's thread.
// -------------------------------------------------------------------------------------------------

bool Parser::isPieceBoundary(bool blocksSection) {
  if (piece_) return pairStart() >= piece_->end;
  if (blocksSection || inBlock_ || skippingBlock_ || !pieces_) return false;
  return handOverPieces();
}

void Parser::readPiece(PieceRecords& piece, uint64_t dataStart) {
  piece.clear();
  piece_ = &piece;
  try {
    const std::optional<uint64_t> first =
        piece.begin <= dataStart ? std::optional<uint64_t>(dataStart)
                                 : guessFirstPair({input_.data(), input_.size()}, reader_.format(),
                                                  piece.begin, piece.end);
    if (first) {
      pieceFirst_ = *first;
      watch_ = piece.end >= input_.size() ? UINTPTR_MAX
                                          : reinterpret_cast<uintptr_t>(input_.data() + piece.end);
      reader_.resumeAt(*first, 0);
      section_ = "ENTITIES";
      open_ = {};
      inBlock_ = skippingBlock_ = false;
      if (findPieceStart()) {
        piece.started = true;
        piece.startText = g_.text.data();
        piece.startLine = g_.codePos;
        try {
          readEntities(false);
          piece.resumeAt = pairStart();
          piece.resumeLine = g_.codePos;
        } catch (const InputError& e) {
          piece.error = e;
        }
      }
    }
  } catch (...) {
    piece.failure = std::current_exception();
  }
  piece.settle();
}

// The first record of the piece that no entity before it can own; records before it belong to
// the piece before, whose reader reads on to here.
bool Parser::findPieceStart() {
  try {
    for (;;) {
      if (!advance()) return false;
      if (g_.code != 0) continue;
      if (pairStart() >= piece_->end) return false;
      classifyRecordType(trimmed(g_.text));
      if (recordClass_ == RecordClass::Entity && !recordChild_) return true;
    }
  } catch (const InputError&) {
    return false;  // the first pair was guessed wrong, or the damage is found in file order
  }
}

// Reads pieces of the caller's input on the thread that makes it.
class ParsingPieceReader : public PieceReader {
 public:
  ParsingPieceReader(const InputWindow& input, Format format, const DecoderSetting& setting,
                     uint64_t dataStart)
      : window_({input.data(), input.size()}, input.limitsLines()),
        parser_(window_, format, setting, sink_),
        dataStart_(dataStart) {}

  void read(PieceRecords& piece) override {
    sink_.piece = &piece;
    parser_.readPiece(piece, dataStart_);
  }

 private:
  InputWindow window_;
  PieceSink sink_;
  Parser parser_;
  uint64_t dataStart_;
};

// -------------------------------------------------------------------------------------------------
// The caller's reader of the whole drawing (piece_ null): sections, header variables, layers,
// warnings to the sink, and the ENTITIES section's pieces read ahead and handed over in order.
// -------------------------------------------------------------------------------------------------

void Parser::warn(uint64_t pos, const std::string& text) {
  if (piece_) {
    piece_->warnings.push_back({pos, text, piece_->added});
    return;
  }
  ++warnings_;
  if (warnings_ > kMaxWarnings) return;
  std::string message = name_ + formatPos(pos, binary_) + ": warning: " + text;
  if (warnings_ == kMaxWarnings) message += " (further warnings are not shown)";
  sink_.addWarning(message);
}

void Parser::run() {
  advance();
  for (;;) {
    if (!has_) fail(reader_.endPos(), "unexpected end of file, expected 0 EOF");
    if (g_.code != 0)
      fail(g_.codePos,
           "expected group 0 with SECTION or EOF, got group " + std::to_string(g_.code));
    std::string_view type = trimmed(g_.text);
    if (type == "EOF") break;  // whatever follows (^Z, NULs) is not read
    if (type != "SECTION")
      fail(g_.valuePos, "expected SECTION or EOF, got " + quotedForMessage(type));
    if (!advance()) fail(reader_.endPos(), "unexpected end of file, expected the section name");
    if (g_.code != 2)
      fail(g_.codePos,
           "expected group 2 with the section name, got group " + std::to_string(g_.code));
    section_ = trimmed(g_.text);
    advanceInSection();
    if (section_ == "HEADER")
      readHeader(false);
    else if (section_ == "TABLES")
      readTables();
    else if (section_ == "BLOCKS")
      readEntities(true);
    else if (section_ == "ENTITIES") {
      startPieces();
      readEntities(false);
      pieces_.reset();
      watch_ = UINTPTR_MAX;
    } else
      skipSection();
    advance();  // past ENDSEC
    // An old, common writer closes HEADER early and writes further variables after that ENDSEC;
    // CAD programs read them as header variables, and so do we.
    while (section_ == "HEADER" && has_ && g_.code == 9) {
      warn(g_.codePos, "header variables after the 0 ENDSEC of the HEADER section, read as such");
      if (readHeader(true)) advance();
    }
  }
  tallyUnsupported();
}

void Parser::skipSection() {
  while (!atRecord("ENDSEC")) {
    checkSectionEnd();
    advanceInSection();
  }
}

bool Parser::readHeader(bool afterEndsec) {
  for (;;) {
    if (g_.code == 0) {
      if (atRecord("ENDSEC")) return true;
      // Variables after a stray ENDSEC may run straight into the next section.
      if (afterEndsec && (atRecord("SECTION") || atRecord("EOF"))) return false;
      checkSectionEnd();
      fail(g_.valuePos, "expected 0 ENDSEC to end the HEADER section, got " +
                            quotedForMessage(trimmed(g_.text)));
    }
    if (g_.code != 9) {
      advanceInSection();
      continue;
    }
    readHeaderVariable();
  }
}

// Reads one "9 $NAME" and its value groups; a bad value loses the variable, not the drawing.
void Parser::readHeaderVariable() {
  std::string var(trimmed(g_.text));
  Point3 point;
  bool isPoint = false;
  std::u16string text16;
  advanceInSection();
  for (; g_.code != 9 && g_.code != 0; advanceInSection()) {
    try {
      if (var == "$ACADVER" && g_.code == 1) {
        version_ = trimmed(g_.text);
        configureDecoder({version_, {}});
        decoder_.decode(version_, text16);
        sink_.setTextVariable(var, text16);
      } else if (var == "$DWGCODEPAGE" && g_.code == 3) {
        std::string page(trimmed(g_.text));
        if (!configureDecoder({{}, page}))
          warn(g_.valuePos,
               "unknown code page " + quotedForMessage(page) + ", text read as ANSI_1252");
        decoder_.decode(page, text16);
        sink_.setTextVariable(var, text16);
      } else if (var == "$CLAYER" && g_.code == 8) {
        // The current layer, which -LAYER does not freeze.
        decoder_.decode(trimmed(g_.text), text16);
        sink_.setTextVariable(var, text16);
      } else if (var == "$INSUNITS" && g_.code == 70) {
        sink_.setIntVariable(var, int16Value(g_));
      } else if ((var == "$EXTMIN" || var == "$EXTMAX") &&
                 (g_.code == 10 || g_.code == 20 || g_.code == 30)) {
        double v = realValue(g_);
        (g_.code == 10 ? point.x : g_.code == 20 ? point.y : point.z) = v;
        isPoint = true;
      }
    } catch (const BadValue& e) {
      warn(e.pos, var + ": " + e.text + "; variable skipped");
      for (advanceInSection(); g_.code != 9 && g_.code != 0;) advanceInSection();
      return;
    }
  }
  if (isPoint) sink_.setPointVariable(var, point);
}

void Parser::readTables() {
  std::string table;
  while (!atRecord("ENDSEC")) {
    checkSectionEnd();
    if (g_.code != 0) {
      advanceInSection();
      continue;
    }
    std::string_view type = trimmed(g_.text);
    RecordScratch& s = sectionScratch_;
    if (type == "TABLE") {
      // The TABLE record's name tells which table the entries belong to; a bad value is no value.
      readRecord(kTableRules, nullptr, s);
      table = trimmed(s.text[0]);
    } else if (type == "ENDTAB") {
      readRecord(kNoRules, nullptr, s);
      table.clear();
    } else if (type == "LAYER" && (table == "LAYER" || table.empty())) {
      LayerFields layer;
      if (readRecord(kLayerRules, &layer, s)) {
        sink_.addLayer(s.decode(0), s.colourSeen ? s.colour : 7, layer.flags & 1);
        if (s.trueColour >= 0) sink_.setLayerTrueColour(s.decode(0), s.trueColour);
      } else {
        warnDropped("LAYER " + quotedForMessage(s.text[0]), 0, damage_, "table entry skipped");
      }
    } else if (type == "VPORT" && (table == "VPORT" || table.empty())) {
      Viewport viewport;
      const bool ok = readRecord(kViewportRules, &viewport, s);
      const bool active = EqualsIgnoringAsciiCase(trimmed(s.text[0]), "*ACTIVE");
      if (active && !activeViewportSeen_) {
        activeViewportSeen_ = true;
        // A damaged entry costs only the start view: the drawing opens fitted, as without one.
        if (ok)
          sink_.setActiveViewport(viewport);
        else
          warnDropped("VPORT " + quotedForMessage(s.text[0]), 0, damage_, "table entry skipped");
      }
    } else {
      readRecord(kNoRules, nullptr, s);
    }
  }
}

void Parser::tally(std::string_view type, uint64_t pos) {
  for (TypeTally& t : unsupported_) {
    if (t.type == type) {
      ++t.count;
      return;
    }
  }
  if (unsupported_.size() < kMaxTalliedTypes) unsupported_.push_back({std::string(type), 1, pos});
}

void Parser::tallyUnsupported() {
  for (const TypeTally& t : unsupported_) {
    warn(t.firstPos, std::to_string(t.count) + " " + t.type +
                         (t.count == 1 ? " entity" : " entities") + " kept as unsupported");
  }
}

void Parser::startPieces() {
  if (!has_ || g_.code != 0) return;
  const uint64_t first = pairStart();
  const uint32_t count = plan_.recordPiecesFrom(input_, first);
  if (count == 0) return;
  // From here the records are read ahead in pieces; the pairs they do not cover are read here.
  const InputWindow& input = input_;
  const Format format = reader_.format();
  const DecoderSetting setting = decoderSetting_;
  pieces_ = std::make_unique<RecordPieces>(
      plan_, first, count,
      [&input, format, setting, first]() -> std::unique_ptr<PieceReader> {
        return std::make_unique<ParsingPieceReader>(input, format, setting, first);
      },
      [this] { return sink_.makeBatch(); });
  if (!pieces_->running()) {
    pieces_.reset();
    return;
  }
  watch_ = reinterpret_cast<uintptr_t>(input_.data() + first);
}

// At a record that starts an entity, in the ENTITIES section with no entity open: hands over the
// pieces that start exactly here, one after another, and goes on reading after the last one.
// False when the next piece starts later (it is watched for) or there is none.
bool Parser::handOverPieces() {
  const char* here = g_.text.data();
  while (pieces_->next() < pieces_->count()) {
    PieceRecords& piece = pieces_->wait();
    if (!piece.started || piece.startText < here) {
      pieces_->release();  // its guess was wrong, or what it read was read here
      continue;
    }
    if (piece.startText > here) {
      watch_ = reinterpret_cast<uintptr_t>(piece.startText);
      return false;
    }
    const uint64_t lineBase = binary_ ? 0 : g_.codePos - piece.startLine;
    if (piece.batch && !sink_.takeBatch(*piece.batch)) {
      // The sink cannot take these entities whole: they are read here instead.
      pieces_->release();
      watchNextPiece();
      return false;
    }
    handOver(piece, lineBase);
    const uint64_t at = piece.resumeAt, line = lineBase + piece.resumeLine;
    pieces_->release();
    watchNextPiece();
    reader_.resumeAt(at, line);
    if (plan_.onRead) plan_.onRead(at);
    if (plan_.onDone) plan_.onDone(at);
    advanceInSection();
    return true;
  }
  watch_ = UINTPTR_MAX;
  return false;
}

// The piece's entities (unless the sink took them in its batch) and warnings to the sink, as
// reading them here would have given them.
void Parser::handOver(PieceRecords& piece, uint64_t lineBase) {
  for (const PieceUnsupported& u : piece.unsupported)
    tally(std::string_view(piece.typeNames).substr(u.typeAt, u.typeLength), u.pos + lineBase);
  size_t w = 0;
  for (size_t i = 0; i < piece.entities.size(); ++i) {
    for (; w < piece.warnings.size() && piece.warnings[w].beforeEntity <= i; ++w)
      warn(piece.warnings[w].pos + lineBase, piece.warnings[w].text);
    PieceEntity& e = piece.entities[i];
    EntityCommon c;
    c.dxfType = piece.typeOf(e);
    c.handle = e.handle;
    c.layer = piece.layerOf(e);
    c.colour = e.colour;
    c.trueColour = e.trueColour;
    c.paperSpace = e.paperSpace;
    c.where = {e.where + lineBase, binary_};
    if (lineBase != 0) {
      if (const auto* p = std::get_if<Polyline>(&e.data))
        for (size_t v = 0; v < p->vertices.size(); ++v)
          piece.vertices[e.listAt + v].where.value += lineBase;
    }
    sink_.addEntity(c, e.data);
  }
  for (; w < piece.warnings.size(); ++w)
    warn(piece.warnings[w].pos + lineBase, piece.warnings[w].text);
  if (piece.failure) std::rethrow_exception(piece.failure);
  if (piece.error) {
    InputError e = *piece.error;
    if (!e.isByteOffset) e.pos += lineBase;
    throw e;
  }
}

}  // namespace

void parseDrawing(InputWindow& input, std::string_view displayName, DrawingSink& sink,
                  const ReadPlan& plan) {
  Parser parser(input, plan, displayName, sink);
  parser.run();
}

}  // namespace cad::dxf
