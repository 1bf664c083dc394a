/*
 * Turns typed values into key-value members on a RapidJSON writer. The composite writes, size and
 * pairs, are built from the single-member ones, so the finite check and the length-counted strings
 * hold inside them too. The enclosing object is neither opened nor closed here: the caller does
 * both around its calls.
 */
#include "QVJsonMemberWriter.h"

#include <cmath>

namespace quorvex {

namespace {

void writeText(QVJsonMemberWriter::Writer& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

}  // namespace

void QVJsonMemberWriter::key(Writer& writer, const std::string& key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

void QVJsonMemberWriter::string(Writer& writer, const std::string& key, const std::string& value) {
  QVJsonMemberWriter::key(writer, key);
  writeText(writer, value);
}

void QVJsonMemberWriter::int32(Writer& writer, const std::string& key, int value) {
  QVJsonMemberWriter::key(writer, key);
  writer.Int(value);
}

void QVJsonMemberWriter::int64(Writer& writer, const std::string& key, long long value) {
  QVJsonMemberWriter::key(writer, key);
  writer.Int64(value);
}

void QVJsonMemberWriter::finiteDouble(Writer& writer, const std::string& key, double value,
                                      double fallback) {
  QVJsonMemberWriter::key(writer, key);
  writer.Double(std::isfinite(value) ? value : fallback);
}

void QVJsonMemberWriter::size(Writer& writer, const std::string& key, const std::string& widthKey,
                              const std::string& heightKey, double width, double height) {
  QVJsonMemberWriter::key(writer, key);
  writer.StartObject();
  // A NaN width with height 40 comes out as 0.0 and 40.0. The writer puts a decimal point on whole
  // doubles, which readDouble needs to accept them.
  finiteDouble(writer, widthKey, width, 0);
  finiteDouble(writer, heightKey, height, 0);
  writer.EndObject();
}

void QVJsonMemberWriter::pairs(Writer& writer, const std::string& key, const Pairs& pairs) {
  // Must come before the key, since a key with no value would break the document.
  if (pairs.empty()) return;
  QVJsonMemberWriter::key(writer, key);
  writer.StartArray();
  // One object per pair keeps the order and lets the same name occur twice.
  for (const auto& pair : pairs) {
    writer.StartObject();
    string(writer, pair.first, pair.second);
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace quorvex
