// The grammar of every entity kind the reader knows: which record types it covers, which groups
// fill which members (dxf_grammar.h), and what needs the whole record (defaults that depend on
// other groups, counts, the host's limits).
#pragma once

#include "cadhost/dxf/dxf_grammar.h"

#include <string_view>
#include <vector>

namespace cad::dxf {

// Records that belong to the entity before them and follow it up to a SEQEND (VERTEX, ATTRIB).
struct ChildGrammar {
  std::string_view type;
  RuleSet rules;
  // Where the child's members go (nullptr: nowhere); `parent` is the scratch of the entity.
  void* (*start)(RecordScratch& parent) = nullptr;
  // After the child's groups; throws BadValue (through RecordScratch::fail) to spoil the entity.
  void (*finish)(RecordScratch& parent, RecordScratch& child) = nullptr;
  // A record of this type with no entity before it that takes it: false = warn and ignore it
  // (VERTEX), true = an entity of its own (ATTRIB, read as an unsupported kind).
  bool standsAlone = false;
};

struct KindGrammar {
  std::vector<std::string_view> types;
  RuleSet rules;
  // Makes the kind's record in `entity` with its defaults; returns where its members go.
  void* (*start)(EntityData& entity, std::string_view type) = nullptr;
  // After the record's groups: what depends on several groups. Throws BadValue to drop it.
  void (*finish)(EntityData& entity, RecordScratch& s) = nullptr;
  // Kinds whose groups mean different things by position (MESH): sees each group before the
  // rules and returns true when it took it.
  bool (*positional)(EntityData& entity, RecordScratch& s, const Group& g) = nullptr;
  // Kinds with children: the children's grammar, whether they follow this record (null: always),
  // and the step that completes the entity at its SEQEND (or when another record ends it).
  const ChildGrammar* child = nullptr;
  bool (*childrenFollow)(const EntityData& entity) = nullptr;
  void (*finishWithChildren)(EntityData& entity, RecordScratch& s) = nullptr;
};

// The grammar of a record type; every type the reader does not know gets the grammar of
// OtherEntity (the common groups only).
const KindGrammar& grammarOf(std::string_view type);
bool isOtherKind(const KindGrammar& kind);
// The child grammar of a record type ("VERTEX", "ATTRIB"), or nullptr.
const ChildGrammar* childGrammarOf(std::string_view type);

}  // namespace cad::dxf
