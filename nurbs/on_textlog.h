// ON_TextLog: collects the text that diagnostics such as ON_Mesh::IsValid write.
#pragma once

#include <string>

class ON_TextLog {
 public:
  // Appends printf-formatted text.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Everything printed so far.
  const std::string& Text() const { return m_text; }
  void Clear() { m_text.clear(); }

 private:
  std::string m_text;
};
