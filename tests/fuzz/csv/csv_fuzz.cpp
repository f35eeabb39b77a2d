// CSV tables on arbitrary bytes: every record and every field by every column
// name is read, and the field readers walk each line; nothing reads past the
// text or the parser's buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/base/csvparser.h"
#include "foundation/base/CString.h"
#include "tests/support/fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzBringUpMemory();
  (void)ready;
  if (size > (1u << 16)) return 0;
  // An exactly sized copy, so any read past the end is caught.
  std::vector<char> text(data, data + size);
  cCSVParser parser(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()));
  std::vector<CString> columns;
  for (int i = 0; i < parser.GetNumColumns(); ++i) columns.push_back(parser.GetColumnName(i));
  for (int records = 0; records < 4096 && parser.NextRecord(); ++records) {
    for (const CString& c : columns) {
      CString s;
      int v = 0;
      float f = 0.0f;
      parser.GetStringField(c.c_str(), s);
      parser.GetIntField(c.c_str(), v);
      parser.GetFloatField(c.c_str(), f);
    }
    CString missing;
    parser.GetStringField("no such column", missing);
    // The field readers over the record's line, as the controls table reads it.
    const char* cursor = cCSVParser::sLineBuffer;
    int remaining = static_cast<int>(std::strlen(cCSVParser::sLineBuffer));
    for (int field = 0; cursor != nullptr && field < 80; ++field) {
      int v = 0;
      cCSVParser::GetInt(cursor, remaining, v, -100, 100, ',');
    }
  }
  return 0;
}
