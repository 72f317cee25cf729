// The picture overlay: its tools' answers, its rectangle, the picture it
// keeps in the graph sheet file, a copy that shows the same picture, and
// its source text handed to a text editor.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "graphfixture.h"
#include "dsstartup.h"
#include "qvgr.h"
#include "qvint.h"
#include "qvoverlay.h"

namespace {

class Overlays : public qvtest::TGraphModulesFixture {
 protected:
};

std::vector<uint8_t> Store(CQvOverlay* o) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    ar << static_cast<CObject*>(o);
    ar.Close();
  }
  return f.Detach();
}

CQvRef<CQvOverlay> Load(const std::vector<uint8_t>& bytes) {
  CMemFile in(const_cast<uint8_t*>(bytes.data()), bytes.size());
  CArchive ar(&in, CArchive::load);
  CObject* read = nullptr;
  ar >> read;
  return CQvRef<CQvOverlay>(dynamic_cast<CQvOverlay*>(read));
}

}  // namespace

// A small picture: red with a blue square, as PNG bytes.
QByteArray TestPicture() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter p(&image);
  p.fillRect(10, 5, 20, 20, Qt::blue);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(Overlays, AnswersTheBoxToolsAndKeepsItsRectangle) {
  uint16_t c1 = 0, c2 = 0;
  CQvRef<CQvObject> made(QvCreateObjectByTypeName("Overlay", &c1, &c2));
  auto* o = dynamic_cast<CQvOverlay*>(made.get());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetTypeRecord()->GetDisplayName(), "Insert Picture");
  EXPECT_EQ(o->GetTypeRecord()->GetCommandName(), "SetPictureSpecs");
  o->D().look.fillColor = 0;
  EXPECT_EQ(o->GetCreationCommandId(), 41263);
  o->D().look.fillColor = -1;
  EXPECT_EQ(o->GetCreationCommandId(), 41257);
  float w = -2, h = 1.5f;
  o->ResizeObject(w, h, nullptr, o);
  EXPECT_FLOAT_EQ(o->D().size.x, 2);
  EXPECT_FLOAT_EQ(w, 2);
  o->MoveTo(CQvCoord2D(1, 2), nullptr, o);
  EXPECT_FLOAT_EQ(o->D().position.y, 2);
}

TEST_F(Overlays, ThePictureIsStoredWithItAndACopyShowsItToo) {
  CQvRef<CQvOverlay> o(new CQvOverlay);
  o->D().sourceText = "not stored";
  o->D().third = CQvCoord2D(7, 8);
  // Without a picture: none comes back.
  CQvRef<CQvOverlay> empty = Load(Store(o.get()));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetItem(), nullptr);
  EXPECT_FLOAT_EQ(empty->D().third.y, 8);
  EXPECT_EQ(empty->D().sourceText, "") << "the source text is not stored";
  const QByteArray png = TestPicture();
  CQvOverlayPicture* picture = CQvOverlayPicture::FromBytes(png);
  ASSERT_NE(picture, nullptr);
  o->SetItem(picture);
  EXPECT_EQ(picture->GetOwnerObject(), o.get());
  const std::vector<uint8_t> bytes = Store(o.get());
  CQvRef<CQvOverlay> back = Load(bytes);
  ASSERT_TRUE(back && back->GetItem());
  EXPECT_EQ(back->GetItem()->Bytes(), png);
  EXPECT_EQ(back->GetItem()->PixelSize(), QSize(40, 30));
  EXPECT_EQ(back->GetItem()->GetOwnerObject(), back.get());
  CQvRef<CQvObject> copy(o->CreateCopy());
  auto* c = dynamic_cast<CQvOverlay*>(copy.get());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->GetItem(), nullptr) << "the copy has the picture";
  EXPECT_NE(c->GetItem(), o->GetItem()) << "a picture of its own";
  EXPECT_EQ(c->GetItem()->GetOwnerObject(), c);
  EXPECT_EQ(c->GetItem()->PixelSize(), QSize(40, 30));
  EXPECT_FLOAT_EQ(c->D().third.x, 7);
  // The copy is stored with the picture, and keeps it when the original
  // drops its own.
  EXPECT_EQ(Store(c), bytes);
  o->SetItem(nullptr);
  ASSERT_NE(c->GetItem(), nullptr);
  EXPECT_EQ(c->GetItem()->Bytes(), png);
  o->SetItem(CQvOverlayPicture::FromBytes(png));
  EXPECT_EQ(CQvOverlayPicture::FromBytes(QByteArray("no picture")), nullptr);
  // Every shortening of the stored picture is refused, and the bytes of a
  // picture that is none are refused too.
  for (size_t cut = bytes.size() - png.size(); cut < bytes.size(); cut += 97) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_ANY_THROW(Load(part)) << cut;
  }
  std::vector<uint8_t> damaged = bytes;
  damaged[damaged.size() - png.size() + 1] ^= 0xFF;
  EXPECT_ANY_THROW(Load(damaged));
}

TEST_F(Overlays, HandsItsSourceTextToAnEditorWhenItHasOne) {
  CQvRef<CQvOverlay> o(new CQvOverlay);
  CQvRef<CQvTextEditor> editor(new CQvTextEditor);
  editor->SetText("before");
  EXPECT_EQ(o->TakeText(editor.get()), 0) << "no source text";
  EXPECT_EQ(editor->GetText(), "before");
  EXPECT_EQ(editor->GetTextOwner(), nullptr);
  o->D().sourceText = "picture.png";
  EXPECT_EQ(o->TakeText(nullptr), 0) << "no editor";
  EXPECT_EQ(o->TakeText(editor.get()), 1);
  EXPECT_EQ(editor->GetText(), "picture.png");
  EXPECT_EQ(editor->GetTextOwner(), o.get());
}
