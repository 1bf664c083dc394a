#include "QVAttributeValue.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

namespace quorvex {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Characters are treated as their byte's code; nothing in the system makes such values,
// and the code is the one reading that loses nothing.
int characterCode(const std::string& text, bool isUnsigned) {
  if (text.empty()) return 0;
  return isUnsigned ? static_cast<unsigned char>(text[0]) : static_cast<signed char>(text[0]);
}

}  // namespace

bool QVAttributeValue::write(void* writerPointer) const {
  if (!writerPointer) return false;
  auto* writer = static_cast<JsonWriter*>(writerPointer);
  switch (mType) {
    case BOOL:
      writer->Bool(integer<bool>());
      return true;
    case CHAR:
    case UCHAR:
      writer->Int(characterCode(mText, mType == UCHAR));
      return true;
    case SHORT:
    case USHORT:
    case INT:
      writer->Int(integer<int>());
      return true;
    case UINT:
      writer->Uint(integer<unsigned int>());
      return true;
    case INT64:
      writer->Int64(integer<long long>());
      return true;
    case UINT64:
      writer->Uint64(integer<unsigned long long>());
      return true;
    case FLOAT:
    case DOUBLE:
      writer->Double(value<double>());
      return true;
    case STRING:
    case JSONSTRING:
      // Up to the first NUL byte, like any C string handed to the writer.
      writer->String(mText.c_str());
      return true;
    case STRVECTOR:
      writer->StartArray();
      for (const auto& entry : mList) writer->String(entry.c_str());
      writer->EndArray();
      return true;
    case NULLOBJ:
      writer->Null();
      return true;
  }
  return false;
}

bool QVAttributeValue::bind(void* statementPointer, int index) const {
  if (!statementPointer) return false;
  auto* statement = static_cast<sqlite3_stmt*>(statementPointer);
  int rc = SQLITE_MISUSE;
  switch (mType) {
    case CHAR:
    case UCHAR:
      rc = sqlite3_bind_int(statement, index, characterCode(mText, mType == UCHAR));
      break;
    case SHORT:
    case USHORT:
    case INT:
      rc = sqlite3_bind_int(statement, index, integer<int>());
      break;
    case UINT:
      rc = sqlite3_bind_int64(statement, index, integer<unsigned int>());
      break;
    case INT64:
      rc = sqlite3_bind_int64(statement, index, integer<long long>());
      break;
    case UINT64:
      // Values above the signed range keep their bit pattern, so reading the column back
      // as unsigned returns exactly what was stored.
      rc = sqlite3_bind_int64(statement, index, integer<sqlite3_int64>());
      break;
    case FLOAT:
    case DOUBLE:
      rc = sqlite3_bind_double(statement, index, value<double>());
      break;
    case STRING:
    case JSONSTRING:
      rc = sqlite3_bind_text(statement, index, mText.c_str(), static_cast<int>(mText.size()),
                             SQLITE_TRANSIENT);
      break;
    case BOOL:
      rc = sqlite3_bind_int(statement, index, integer<bool>() ? 1 : 0);
      break;
    case NULLOBJ:
      rc = sqlite3_bind_null(statement, index);
      break;
    case STRVECTOR:
      return false;
  }
  return rc == SQLITE_OK;
}

}  // namespace quorvex
