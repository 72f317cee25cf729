// The date stamp's text, size and placement, and the turning routines of
// its item.
#include <gtest/gtest.h>

#include "graphfixture.h"
#include "dsstartup.h"
#include "qvgr.h"
#include "qvint.h"
#include "qvcomment.h"
#include "qvstamp.h"

namespace {

class Stamps : public qvtest::TGraphModulesFixture {
 protected:
  // Builds a fixed time, so the texts do not depend on the clock. std::tm counts years from 1900
  // and months from 0: March 1996 becomes 96 and 2. The fields not set here stay 0.
  static std::tm At(int year, int month, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = h, t.tm_min = m, t.tm_sec = s;
    return t;
  }
};

}  // namespace

TEST_F(Stamps, TheTextCarriesTheDateAndTheTimeOnATwelveHourClock) {
  CQvRef<CQvObject> made(CreateDrawingForCommand(41262));
  auto* s = dynamic_cast<CQvDateStamp*>(made.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetTypeRecord()->GetDisplayName(), "Date Stamp");
  EXPECT_EQ(s->GetTypeName(), "DateStamp");
  std::string out;
  // User text, date and time are joined by two spaces each; the hour has no leading zero, while
  // minutes and seconds have two digits.
  s->FormatAt("Result", At(1996, 3, 5, 14, 7, 9), out);
  EXPECT_EQ(out, "Result  Mar. 5, 1996  2:07:09 PM");
  struct Case {
    int h, m, sec;
    const char* time;
  };
  // The edges of the twelve-hour clock: hour 0 is written as 12 AM and hour 12 as 12 PM.
  for (Case c : {Case{0, 30, 5, "12:30:05 AM"}, Case{12, 0, 0, "12:00:00 PM"},
                 Case{23, 59, 59, "11:59:59 PM"}, Case{9, 5, 0, "9:05:00 AM"}}) {
    // An empty user text still leaves its two spaces in front of the date.
    s->FormatAt("", At(2026, 9, 30, c.h, c.m, c.sec), out);
    EXPECT_EQ(out, std::string("  Sept. 30, 2026  ") + c.time);
  }
  s->D().showDate = 0;
  s->FormatAt("x", At(2026, 6, 1, 1, 2, 3), out);
  EXPECT_EQ(out, "x  1:02:03 AM");
  s->D().showTime = 0;
  s->FormatAt("x", At(2026, 6, 1, 1, 2, 3), out);
  EXPECT_EQ(out, "x") << "date and time off: the user text alone";
  // The keyword is matched in any case.
  for (const char* automatic : {"@Auto", "@AUTO", "@auto"}) {
    s->FormatAt(automatic, At(2026, 6, 1, 1, 2, 3), out);
    EXPECT_EQ(out, "") << automatic << ": outside a document the name is empty";
  }
  // The trailing space makes it ordinary text, so the match covers the whole string and not just
  // its beginning.
  s->FormatAt("@Auto ", At(2026, 6, 1, 1, 2, 3), out);
  EXPECT_EQ(out, "@Auto ");
}

TEST_F(Stamps, SizeIsTheFontHeightAndResizeSetsTheFont) {
  CQvRef<CQvDateStamp> s(new CQvDateStamp);
  s->D().size = 12;
  float w = 0, h = 0;
  s->GetObjectSize(w, h);
  // 12 x 455 / 72 is 75.83, cut to 75 whole units before it is divided by 455.
  EXPECT_FLOAT_EQ(w, 75.0f / 455) << "(12 x 455) / 72 units of 1/455 inch";
  EXPECT_FLOAT_EQ(h, w);
  // The negative width is taken as a length and written back as 1.
  w = -1, h = 0;
  s->ResizeObject(w, h, nullptr, s.get());
  EXPECT_EQ(s->D().size, 72) << "an inch of 455 units at 72/455 points each";
  EXPECT_FLOAT_EQ(w, 1);
  EXPECT_FALSE(s->IsFramed());
  // A border needs both a style and a colour other than -1; a fill colour alone is enough to make
  // the box framed.
  s->D().look.borderStyle = 1;
  EXPECT_TRUE(s->IsFramed());
  s->D().look.borderColor = -1;
  EXPECT_FALSE(s->IsFramed());
  s->D().look.fillColor = 3;
  EXPECT_TRUE(s->IsFramed());
  s->MoveTo(CQvCoord2D(1, 1), nullptr, s.get());
  EXPECT_FLOAT_EQ(s->D().position.x, 1.05f) << "a framed box takes its margins";
}

TEST(TurningRoutines, PointsTurnClockwiseOnTheDevice) {
  // A direction a hair below the axis comes out as 360 and not as 0.
  EXPECT_EQ(VectorAngleDegrees(1, -0.0001f), 360);
  int16_t x = 0, y = 0;
  RotateDevicePoint(1, 0, -3, 4, &x, &y);
  EXPECT_EQ(x, -2) << "-2.5 cut toward zero";
  EXPECT_EQ(y, 4);
  // Device y grows downward, so a point to the right of the centre moves below it on a quarter
  // turn.
  EXPECT_EQ(QvRotatePointAbout(90, QPoint(10, 10), QPoint(20, 10)), QPoint(10, 20));
  EXPECT_EQ(QvRotatePointAbout(0, QPoint(10, 10), QPoint(20, 15)), QPoint(20, 15));
}

TEST_F(Stamps, ACommentWithDateIsADateStampOfItsOwnKind) {
  CQvRef<CQvObject> made(CreateDrawingForCommand(41256));
  auto* c = dynamic_cast<CQvCommentDate*>(made.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->D().text, "Your Text");
  EXPECT_EQ(c->GetTypeName(), "CommentDate");
  EXPECT_EQ(c->GetCreationCommandId(), 41256);
  // The record's parent is the date stamp's, so the comment counts as a kind of date stamp while
  // keeping its own names.
  EXPECT_EQ(c->GetTypeRecord()->GetParent(), &CQvDateStamp::typeInfo);
  EXPECT_EQ(c->GetTypeRecord()->GetDisplayName(), "Comment");
  std::string out;
  c->D().showTime = 0;
  c->FormatAt(c->D().text, At(2026, 1, 2, 3, 4, 5), out);
  EXPECT_EQ(out, "Your Text  Jan. 2, 2026");
  // Stored and read back as itself: its version word twice, then the base.
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    // Written as an object, so its class goes into the archive and the load below can create the
    // right type by itself.
    ar << static_cast<CObject*>(c);
    // The archive is closed before the bytes are detached, as it may still hold buffered data.
    ar.Close();
  }
  std::vector<uint8_t> bytes = f.Detach();
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  CObject* read = nullptr;
  ar >> read;
  // This reference owns the object read; b is only a typed view of it.
  CQvRef<CQvObject> back(dynamic_cast<CQvObject*>(read));
  auto* b = dynamic_cast<CQvCommentDate*>(read);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->D().text, "Your Text");
  EXPECT_EQ(b->GetCreationCommandId(), 41256);
}

TEST_F(Stamps, ACommentKeepsItsTextAndItsSize) {
  uint16_t c1 = 0, c2 = 0;
  CQvRef<CQvObject> made(QvCreateObjectByTypeName("Comment", &c1, &c2));
  auto* c = dynamic_cast<CQvComment*>(made.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetCreationCommandId(), 28314);
  EXPECT_EQ(c->GetTypeRecord()->GetDisplayName(), "Comment Properties");
  c->SetCommentText("first line\nsecond line");
  float w = -3, h = 1;
  c->ResizeObject(w, h, nullptr, c);
  EXPECT_FLOAT_EQ(c->D().size.x, 3);
  EXPECT_FLOAT_EQ(w, 3);
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    // Serialize is called directly, so no class is written, and the reading side has to make the
    // comment itself before it reads.
    c->Serialize(ar);
    ar.Close();
  }
  std::vector<uint8_t> bytes = f.Detach();
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  CQvRef<CQvComment> back(new CQvComment);
  back->Serialize(ar);
  std::string text;
  back->GetCommentText(text);
  EXPECT_EQ(text, "first line\nsecond line");
  EXPECT_FLOAT_EQ(back->D().size.x, 3);
  // The copy is read through the same text variable, which holds the same words already; the copy
  // has to answer with them as well.
  CQvRef<CQvObject> copy(c->CreateCopy());
  static_cast<CQvComment*>(copy.get())->GetCommentText(text);
  EXPECT_EQ(text, "first line\nsecond line") << "a copy has the text";
}
