// Where the MTL file of an OBJ goes: beside it, under its name. Header-only, for hosts that name
// the files of an export without loading the writer library (cadbatch).
#pragma once

#include <string>

// "/x/my_house.mtl" for "/x/my house.obj": the OBJ's name with ".mtl" for its extension, white
// space in the name written '_', since OBJ readers split a "mtllib" line on it.
inline std::string MtlPathOf(const std::string& objPath) {
  const std::size_t slash = objPath.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string name = objPath.substr(nameAt);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name)
    if (c == ' ' || c == '\t') c = '_';
  return objPath.substr(0, nameAt) + name + ".mtl";
}
