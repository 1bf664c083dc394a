// What the stored JSON form costs over RapidJSON itself: a text message with three
// attributes and an image message with its thumbnail, written by QVMessageEncoder and by a
// bare Writer that writes the same members from plain values, then read by decodeFromJson
// and parsed into a bare Document, in the same run. Each pair works on the same text (the
// set-up checks that both writers produce it byte for byte).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>

#include "QVImageMessageBody.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "QVTextMessageBody.h"

namespace {

using quorvex::QVImageMessageBody;
using quorvex::QVJsonString;
using quorvex::QVMessage;
using quorvex::QVMessageEncoder;
using quorvex::QVTextMessageBody;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Each value here is repeated as a plain literal in bareText, so a change to one needs the same
// change in the other, or sameDocuments skips the text benchmarks that use the encoder.
std::shared_ptr<QVMessage> textMessage() {
  auto message = QVMessage::createSendMessage(
      "alice", "bob", std::make_shared<QVTextMessageBody>("See you at the station at eight"),
      QVMessage::CHAT);
  // The attributes are set in another order than bareText writes them, where priority comes before
  // push_ext; the byte comparison passes only if the encoder emits that order, whatever the order
  // of these calls.
  message->setAttribute("push_ext", QVJsonString(R"({"sound":"default","badge":1})"));
  message->setAttribute("priority", 2);
  message->setAttribute("reply_to", std::string("1700000000000123"));
  return message;
}

// The counterpart of bareImage: paths, names, lengths and sizes must match its literals, and the
// two SUCCEEDED states appear there as the number 1.
std::shared_ptr<QVMessage> imageMessage() {
  auto image = std::make_shared<QVImageMessageBody>();
  image->setRemotePath("https://files.example/chatfiles/5c3e8a10-0f4e-11ee-9d0b-1f2a3b4c5d6e");
  image->setDisplayName("IMG_2041.jpg");
  image->setSecretKey("XDXoVI-kTy2oGSgcck5hvQYaG");
  image->setFileLength(2483211);
  image->setLocalPath("/home/alice/appdata/alice/bob/IMG_2041.jpg");
  image->setDownloadStatus(QVImageMessageBody::SUCCEEDED);
  image->setSize({4032, 3024});
  image->setThumbnailRemotePath(
      "https://files.example/chatfiles/5c3e8a10-0f4e-11ee-9d0b-1f2a3b4c5d6f");
  image->setThumbnailSecretKey("XDLeHX-qVx0iECothg2dvGGbR");
  image->setThumbnailDisplayName("thumb_IMG_2041.jpg");
  image->setThumbnailFileLength(18230);
  image->setThumbnailSize({200, 150});
  image->setThumbnailLocalPath("/home/alice/appdata/alice/bob/thumb_IMG_2041.jpg");
  image->setThumbnailDownloadStatus(QVImageMessageBody::SUCCEEDED);
  return QVMessage::createSendMessage("alice", "bob", image, QVMessage::CHAT);
}

// Members written straight to the bare writer.
void member(Writer& w, const char* key, const char* value) {
  w.Key(key);
  w.String(value);
}
void member(Writer& w, const char* key, int value) {
  w.Key(key);
  w.Int(value);
}
// Chosen by the LL suffix, as in 2483211LL; a plain literal such as 2 takes the int overload
// instead.
void member(Writer& w, const char* key, long long value) {
  w.Key(key);
  w.Int64(value);
}
// A string literal does not end up here, because the const char* overload is the better match;
// without that overload the pointer would convert to bool and be written as true.
void member(Writer& w, const char* key, bool value) {
  w.Key(key);
  w.Bool(value);
}
// Width and height go through Double, so 4032 is written as 4032.0; writing them with Int would
// give 4032 and change the bytes being compared.
void sizeMember(Writer& w, const char* key, const char* widthKey, double width,
                const char* heightKey, double height) {
  w.Key(key);
  w.StartObject();
  w.Key(widthKey);
  w.Double(width);
  w.Key(heightKey);
  w.Double(height);
  w.EndObject();
}

// The addressing members, then opens the one body object.
void openMessage(Writer& w) {
  // Three levels stay open on return: the message object, the bodies array and the body object.
  // The caller must close them in reverse order, with any message-level members such as ext
  // written before the last EndObject.
  w.StartObject();
  member(w, "from", "alice");
  member(w, "to", "bob");
  w.Key("bodies");
  w.StartArray();
  w.StartObject();
}

void bareText(Writer& w) {
  openMessage(w);
  member(w, "type", "txt");
  member(w, "msg", "See you at the station at eight");
  w.EndObject();
  w.EndArray();
  // The body and its array are closed by now, so ext becomes a sibling of bodies. Each attribute
  // gets an object of its own in the array.
  w.Key("ext");
  w.StartArray();
  w.StartObject();
  member(w, "priority", 2);
  w.EndObject();
  w.StartObject();
  // The JSON attribute is written as a string, its inner quotes escaped, and the IsJsonString
  // member in the same object marks it as JSON text rather than an ordinary string such as
  // reply_to.
  member(w, "push_ext", R"({"sound":"default","badge":1})");
  member(w, "IsJsonString", true);
  w.EndObject();
  w.StartObject();
  member(w, "reply_to", "1700000000000123");
  w.EndObject();
  w.EndArray();
  w.EndObject();
}

void bareImage(Writer& w) {
  openMessage(w);
  member(w, "type", "img");
  member(w, "url", "https://files.example/chatfiles/5c3e8a10-0f4e-11ee-9d0b-1f2a3b4c5d6e");
  member(w, "filename", "IMG_2041.jpg");
  member(w, "secret", "XDXoVI-kTy2oGSgcck5hvQYaG");
  sizeMember(w, "size", "width", 4032, "height", 3024);
  member(w, "file_length", 2483211LL);
  member(w, "localPath", "/home/alice/appdata/alice/bob/IMG_2041.jpg");
  member(w, "attachmentDownloadStatus", 1);
  member(w, "thumb", "https://files.example/chatfiles/5c3e8a10-0f4e-11ee-9d0b-1f2a3b4c5d6f");
  member(w, "thumb_secret", "XDLeHX-qVx0iECothg2dvGGbR");
  member(w, "thumbFilename", "thumb_IMG_2041.jpg");
  member(w, "thumbFileLength", 18230LL);
  sizeMember(w, "thumbSize", "thumbWidth", 200, "thumbHeight", 150);
  member(w, "thumbLocalPath", "/home/alice/appdata/alice/bob/thumb_IMG_2041.jpg");
  member(w, "thumbnailDownloadStatus", 1);
  w.EndObject();
  w.EndArray();
  w.EndObject();
}

template <class Write>
std::string bareDocument(Write write) {
  // 256 bytes is only the starting capacity: the text document fits, while the image document
  // makes the buffer grow. That growth, and the copy into the returned string, count towards the
  // time encodeBare measures.
  rapidjson::StringBuffer buffer(nullptr, 256);
  Writer writer(buffer);
  write(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Our writer and the bare one must agree, or the comparison means nothing.
bool sameDocuments(benchmark::State& state, QVMessage& message, const std::string& bare) {
  // Encodes with the same second argument, true, as the measured loop in encodeOurs, so the text
  // checked is the text timed.
  if (QVMessageEncoder::encodeToJson(message, true) == bare) return true;
  state.SkipWithError("the two writers disagree");
  return false;
}

template <class Write>
void encodeOurs(benchmark::State& state, std::shared_ptr<QVMessage> message, Write write) {
  // Runs before the timing loop, so the check costs no measured time; on a mismatch the loop is
  // never entered.
  if (!sameDocuments(state, *message, bareDocument(write))) return;
  for (auto _ : state) benchmark::DoNotOptimize(QVMessageEncoder::encodeToJson(*message, true));
}

template <class Write>
void encodeBare(benchmark::State& state, Write write) {
  // Makes no comparison of its own: a mismatch is reported only by the benchmarks that go through
  // encodeOurs or decodeOurs.
  for (auto _ : state) benchmark::DoNotOptimize(bareDocument(write));
}

template <class Write>
void decodeOurs(benchmark::State& state, std::shared_ptr<QVMessage> message, Write write) {
  // The decoder is fed the bare writer's text, which the check on the next line proves equal to
  // the encoder's output.
  const std::string json = bareDocument(write);
  if (!sameDocuments(state, *message, json)) return;
  for (auto _ : state) benchmark::DoNotOptimize(QVMessageEncoder::decodeFromJson(json));
}

template <class Write>
void decodeBare(benchmark::State& state, Write write) {
  const std::string json = bareDocument(write);
  for (auto _ : state) {
    // A new Document for each pass, so its allocations and their release are measured too. Parse
    // leaves json unmodified, which lets every pass read the same text.
    rapidjson::Document document;
    document.Parse(json.c_str());
    benchmark::DoNotOptimize(document.IsObject());
  }
}

// The message is built once, as an argument, before any timing starts; both sides of a pair
// receive the same write function.
void BM_EncodeText_Ours(benchmark::State& state) { encodeOurs(state, textMessage(), bareText); }
void BM_EncodeText_BareWriter(benchmark::State& state) { encodeBare(state, bareText); }
void BM_DecodeText_Ours(benchmark::State& state) { decodeOurs(state, textMessage(), bareText); }
void BM_DecodeText_BareDocument(benchmark::State& state) { decodeBare(state, bareText); }
void BM_EncodeImage_Ours(benchmark::State& state) { encodeOurs(state, imageMessage(), bareImage); }
void BM_EncodeImage_BareWriter(benchmark::State& state) { encodeBare(state, bareImage); }
void BM_DecodeImage_Ours(benchmark::State& state) { decodeOurs(state, imageMessage(), bareImage); }
void BM_DecodeImage_BareDocument(benchmark::State& state) { decodeBare(state, bareImage); }

BENCHMARK(BM_EncodeText_Ours);
BENCHMARK(BM_EncodeText_BareWriter);
BENCHMARK(BM_DecodeText_Ours);
BENCHMARK(BM_DecodeText_BareDocument);
BENCHMARK(BM_EncodeImage_Ours);
BENCHMARK(BM_EncodeImage_BareWriter);
BENCHMARK(BM_DecodeImage_Ours);
BENCHMARK(BM_DecodeImage_BareDocument);

}  // namespace
