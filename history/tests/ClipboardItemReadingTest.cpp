#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "history/ClipboardMonitor.h"

namespace zorel {
namespace {

using Kind = PasteboardRepresentationKind;

PasteboardData bytes(std::string_view s) { return PasteboardData(s.begin(), s.end()); }

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG that is little more than its header: enough for a reader
// to learn its size, far too little to decode.
PasteboardData pngHeader(std::uint32_t width, std::uint32_t height) {
  PasteboardData out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  const auto chunk = [&](const char* name, const std::vector<std::uint8_t>& body) {
    be32(static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> crcInput(name, name + 4);
    crcInput.insert(crcInput.end(), body.begin(), body.end());
    out.insert(out.end(), crcInput.begin(), crcInput.end());
    be32(crc32(crcInput.data(), crcInput.size()));
  };
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00});  // a token of pixel data, nowhere near enough
  chunk("IEND", {});
  return out;
}

PasteboardData png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return PasteboardData(out.begin(), out.end());
}

TEST(ClipboardItemReading, TheRichestRepresentationIsRead) {
  const std::pair<std::vector<std::string>, Kind> cases[] = {
      {{"text/plain;charset=utf-8", "text/rtf", "image/png"}, Kind::png},
      {{"image/tiff", "text/rtf"}, Kind::tiff},
      {{"text/rtf", "UTF8_STRING"}, Kind::rtf},
      {{"com.apple.flat-rtfd", "text/rtf"}, Kind::flatRTFD},
      {{"UTF8_STRING", "TARGETS"}, Kind::string},
      {{"text/uri-list", "x-special/gnome-copied-files"}, Kind::none},
      {{}, Kind::none},
  };
  for (const auto& [types, kind] : cases) EXPECT_EQ(ClipboardMonitor::classifyItemTypes(types), kind);
}

TEST(ClipboardItemReading, CandidatesOfItemsAsRead) {
  PasteboardItemSnapshot blank;
  blank.text = "  \n\t";
  EXPECT_FALSE(ClipboardMonitor::readItem(blank));

  PasteboardItemSnapshot word;
  word.text = "  word\n";
  auto text = ClipboardMonitor::readItem(word);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<ClipboardContent::Text>(text->value).text, "word");

  PasteboardItemSnapshot broken;
  broken.rtf = bytes("this is not rich text");
  EXPECT_FALSE(ClipboardMonitor::readItem(broken));

  PasteboardItemSnapshot rtf;
  rtf.rtf = bytes("{\\rtf1\\ansi Hello\\par World}");
  auto rich = ClipboardMonitor::readItem(rtf);
  ASSERT_TRUE(rich);
  EXPECT_EQ(std::get<ClipboardContent::Rtf>(rich->value).plainText, "Hello\nWorld");

  PasteboardItemSnapshot emptyRtf;  // parses to nothing: still a candidate
  emptyRtf.rtf = bytes("{\\rtf1}");
  ASSERT_TRUE(ClipboardMonitor::readItem(emptyRtf));

  PasteboardItemSnapshot image;
  image.png = bytes("png bytes");
  EXPECT_EQ(std::get<ClipboardContent::Image>(ClipboardMonitor::readItem(image)->value).format, "png");
  EXPECT_FALSE(ClipboardMonitor::readItem(PasteboardItemSnapshot{}));
}

TEST(ClipboardItemReading, SignaturesLookAtThePrefixTheFirst512BytesAndTheLength) {
  PasteboardData a(600, 7), b(600, 7);
  b[550] = 8;
  EXPECT_EQ(ClipboardMonitor::contentSignature("png:", a), ClipboardMonitor::contentSignature("png:", b));
  EXPECT_NE(ClipboardMonitor::contentSignature("png:", a), ClipboardMonitor::contentSignature("tiff:", a));
  b[100] = 8;
  EXPECT_NE(ClipboardMonitor::contentSignature("png:", a), ClipboardMonitor::contentSignature("png:", b));
  EXPECT_NE(ClipboardMonitor::contentSignature("txt:", PasteboardData(600, 7)),
            ClipboardMonitor::contentSignature("txt:", PasteboardData(601, 7)));
}

TEST(ClipboardItemReading, ThumbnailsAreSmallPngsAndHugeImagesAreRefusedFromTheHeader) {
  // The header-only files must read as the sizes they claim.
  QByteArray claimed(reinterpret_cast<const char*>(pngHeader(20000, 10).data()),
                     static_cast<qsizetype>(pngHeader(20000, 10).size()));
  QBuffer buffer(&claimed);
  buffer.open(QIODevice::ReadOnly);
  ASSERT_EQ(QImageReader(&buffer).size(), QSize(20000, 10));

  // A real, decodable image over the side limit is refused; one under it is not.
  EXPECT_FALSE(ClipboardMonitor::makePNGThumbnail(png(20000, 10), 1024));
  const auto wide = ClipboardMonitor::makePNGThumbnail(png(16000, 100), 1024);
  ASSERT_TRUE(wide);
  QImage back;
  ASSERT_TRUE(back.loadFromData(wide->data(), static_cast<int>(wide->size()), "PNG"));
  EXPECT_EQ(back.width(), 1024);
  // 81 megapixels would take 324 MB to decode: refused from the header alone.
  EXPECT_FALSE(ClipboardMonitor::makePNGThumbnail(pngHeader(9000, 9000), 1024));
  EXPECT_FALSE(ClipboardMonitor::makePNGThumbnail(bytes("not an image"), 1024));

  const auto thumb = ClipboardMonitor::makePNGThumbnail(png(4000, 3000), 1024);
  ASSERT_TRUE(thumb);
  ASSERT_TRUE(back.loadFromData(thumb->data(), static_cast<int>(thumb->size()), "PNG"));
  EXPECT_EQ(back.size(), QSize(1024, 768));
  const auto small = ClipboardMonitor::makePNGThumbnail(png(300, 200), 1024);
  ASSERT_TRUE(small);
  ASSERT_TRUE(back.loadFromData(small->data(), static_cast<int>(small->size()), "PNG"));
  EXPECT_EQ(back.size(), QSize(300, 200));
}

}  // namespace
}  // namespace zorel
