// The drawing kinds through the framework: made by type name and by the
// tools of the loaded extension, their attributes, the bytes of their
// tagged stream, copies, placement, scaling, and the turning geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "graphfixture.h"
#include "dsstartup.h"
#include "gsattr.h"
#include "modload.h"
#include "qvdraw.h"
#include "qvgr.h"
#include "qvgrattr.h"
#include "qvint.h"
#include "qvstrmap.h"

namespace {

// The tests that create, store, move or bind drawing objects run on this fixture. The angle and
// point test is a plain TEST because it only passes numbers to free functions.
class Kinds : public qvtest::TGraphModulesFixture {
 protected:
  // Goes through the framework's factory by type name, then narrows the result with dynamic_cast.
  // A null or an object of another class gives an empty reference, so a caller should assert on it
  // before use. The returned reference is built before the local one is destroyed. The two out
  // values are not looked at.
  template <class T>
  CQvRef<T> Make(const char* type) {
    uint16_t c1 = 0, c2 = 0;
    CQvRef<CQvObject> made(QvCreateObjectByTypeName(type, &c1, &c2));
    return CQvRef<T>(dynamic_cast<T*>(made.get()));
  }
};

// Id 0 stores the whole attribute stream; the stream test also passes a non-zero id and expects no
// bytes. The archive is closed and leaves its scope before Detach takes the buffer, so nothing is
// still waiting in it.
std::vector<uint8_t> StoreStream(CQvAttrObject* o, uint16_t id) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    o->SerializeAttribute(ar, id);
    ar.Close();
  }
  return f.Detach();
}

// Reads single values and pairs alike: if GetNumbers yields nothing, the value is taken with
// GetDouble and i is ignored. Otherwise i must be 0 or 1, and an element that was not filled reads
// as 0. EXPECT is used because ASSERT cannot be used in a function that returns a value.
double Number(CQvAttrObject* o, uint16_t id, int i = 0) {
  CQvAttrValue v(id);
  EXPECT_TRUE(v.GetFrom(o)) << id;
  double n[2] = {0, 0};
  if (v.GetNumbers(n, 2) < 1) return v.GetDouble();
  return n[i];
}

// A failed ASSERT in a void helper like this returns from the helper only; the test is marked
// failed but carries on after the call.
void SetNumbers(CQvAttrObject* o, uint16_t id, double a, double b) {
  CQvAttrValue v(id);
  const double n[2] = {a, b};
  v.SetNumbers(n, 2);
  ASSERT_TRUE(QvGetSetAttribute(o, &v, 0)) << id;
}

void SetLong(CQvAttrObject* o, uint16_t id, int32_t n) {
  CQvAttrValue v(id);
  v.SetLong(n);
  ASSERT_TRUE(QvGetSetAttribute(o, &v, 0)) << id;
}

}  // namespace

TEST_F(Kinds, ANewLineHasItsDefaultsAndEveryKindItsNames) {
  CQvRef<CQvLine> line = Make<CQvLine>("Line");
  ASSERT_TRUE(line);
  EXPECT_EQ(Number(line.get(), ATTR_LINE_STYLE), 1);
  EXPECT_EQ(Number(line.get(), ATTR_LINE_COLOR), 5);
  EXPECT_EQ(Number(line.get(), ATTR_LINE_WIDTH), 25);
  EXPECT_EQ(line->GetTypeName(), "Line");
  EXPECT_EQ(line->GetKindCode(), 0x01000014u);
  EXPECT_EQ(line->GetCreationCommandId(), 41251);
  EXPECT_EQ(line->GetParentKind(), "GRGS");
  EXPECT_EQ(line->GetTypeRecord()->GetCommandName(), "SetLineSpecs");
  EXPECT_EQ(line->GetTypeRecord()->GetDisplayName(), "Line Properties");
  CQvRef<CQvSymbol> symbol = Make<CQvSymbol>("Symbol");
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->GetTypeRecord()->GetCommandName(), "SetSymbolSpecs");
  EXPECT_EQ(symbol->GetKindCode(), 0x01000007u);
  // An id the kind does not keep is the framework's, not the kind's.
  CQvAttrValue arrowHead(1179);
  EXPECT_FALSE(symbol->AccessAttribute(1179, &arrowHead, true));
}

TEST_F(Kinds, TheStreamWritesEachOwnRecordInItsFixedForm) {
  CQvRef<CQvSymbol> s = Make<CQvSymbol>("Symbol");
  ASSERT_TRUE(s);
  SetLong(s.get(), ATTR_SYMBOL_STYLE, 6);
  SetLong(s.get(), ATTR_SYMBOL_COLOR, -1);
  SetNumbers(s.get(), ATTR_ANCHOR, 1.5, -2.25);
  EXPECT_TRUE(StoreStream(s.get(), 1402).empty()) << "a non-zero id writes nothing";
  const std::vector<uint8_t> all = StoreStream(s.get(), 0);
  // The framework's records come first; the kind's nine end the stream.
  const size_t own = 9 * 2 + 7 * 4 + 4 + 8;
  ASSERT_GE(all.size(), own);
  // Counting back from the end makes the offsets independent of how many bytes the framework's
  // records take. The size assertion above keeps this pointer inside the buffer.
  const uint8_t* p = all.data() + all.size() - own;
  // Ids are stored low byte first: 1402 is 0x057A, so the bytes are 7A 05.
  auto word = [&](size_t at) { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); };
  EXPECT_EQ(word(0), 1402);
  // The length is given explicitly because the literal contains zero bytes, which would end a
  // string comparison early.
  EXPECT_EQ(std::memcmp(p + 2, "\x06\x00\x00\x00", 4), 0);
  EXPECT_EQ(word(6), 1397);
  EXPECT_EQ(std::memcmp(p + 8, "\xff\xff\xff\xff", 4), 0) << "-1 sign-extended";
  EXPECT_EQ(word(12), 1399);
  float size;
  // Copied out rather than read through a cast pointer, since a float at this offset need not be
  // aligned.
  std::memcpy(&size, p + 14, 4);
  EXPECT_FLOAT_EQ(size, s->D().size);
  // Four 6-byte records come before the anchor, which puts its id at 24 and its two floats at 26
  // and 30. The values 1.5 and -2.25 are exact in float, so narrowing from double loses nothing.
  EXPECT_EQ(word(24), ATTR_ANCHOR);
  float xy[2];
  std::memcpy(xy, p + 26, 8);
  EXPECT_FLOAT_EQ(xy[0], 1.5f);
  EXPECT_FLOAT_EQ(xy[1], -2.25f);
  EXPECT_EQ(word(own - 6), ATTR_HIDDEN);

  // Read back into a fresh symbol through the framework's whole stream.
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    s->Serialize(ar);
    ar.Close();
  }
  // This buffer is declared before the file and archive that read from it, so it outlives both.
  std::vector<uint8_t> bytes = f.Detach();
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  CQvRef<CQvSymbol> back(new CQvSymbol);
  back->Serialize(ar);
  EXPECT_EQ(back->D().style, 6);
  EXPECT_EQ(back->D().color, -1);
  EXPECT_FLOAT_EQ(back->D().anchor.y, -2.25f);
}

TEST_F(Kinds, ACopyHasEveryField) {
  CQvRef<CQvLine> line = Make<CQvLine>("Line");
  SetNumbers(line.get(), ATTR_ARROW_START, 1, 2);
  SetNumbers(line.get(), ATTR_ARROW_END, 3, 4);
  SetLong(line.get(), ATTR_HIDDEN, 1);
  CQvRef<CQvObject> made(line->CreateCopy());
  auto* copy = dynamic_cast<CQvLine*>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->D().end.y, 4);
  EXPECT_EQ(copy->D().hidden, 1);
  EXPECT_EQ(copy->D().width, 25);
}

TEST_F(Kinds, SymbolsAreMovedResizedAndScaled) {
  CQvRef<CQvSymbol> s = Make<CQvSymbol>("Symbol");
  s->D().size = 0.2f;
  // The point given is the corner of the symbol's square, and the anchor lands half a size further
  // on: 1 + 0.2 / 2 = 1.1 and 2 + 0.1 = 2.1.
  s->MoveTo(CQvCoord2D(1.0f, 2.0f), nullptr, s.get());
  EXPECT_FLOAT_EQ(s->D().anchor.x, 1.1f);
  EXPECT_FLOAT_EQ(s->D().anchor.y, 2.1f);
  float a = -0.5f, b = 0.3f;
  // Both sizes are passed as variables because the call changes them. From 0.5 and 0.3 the symbol,
  // which has one size for both directions, ends up with the smaller.
  s->ResizeObject(a, b, nullptr, s.get());
  EXPECT_FLOAT_EQ(s->D().size, 0.3f);
  EXPECT_FLOAT_EQ(a, 0.5f) << "made non-negative in place";
  s->D().size = 0;
  a = 1, b = 1;
  s->ResizeObject(a, b, nullptr, s.get());
  EXPECT_EQ(s->D().size, 0) << "a symbol of size 0 keeps it";
  s->D().size = 0.2f;
  // With 2 as the second argument only y is scaled, 2.1 to 4.2, while x stays at 1.1. Whether the
  // size follows depends on a global option, so the check asks for it.
  s->ScaleBy(2.0, 2);
  EXPECT_FLOAT_EQ(s->D().anchor.y, 4.2f);
  EXPECT_FLOAT_EQ(s->D().anchor.x, 1.1f);
  EXPECT_FLOAT_EQ(s->D().size, QvGetScaleSymbolsOption() ? 0.4f : 0.2f);
  // Style 10 is the one this tool creates; 16 and -1 fall back to the same command.
  for (int16_t style : {10, 16, -1}) {
    s->D().style = style;
    EXPECT_EQ(s->GetCreationCommandId(), 41215) << style;
  }
}

TEST_F(Kinds, LinesAreMovedResizedAndScaledUnlessInGraphUnits) {
  CQvRef<CQvLine> l = Make<CQvLine>("Line");
  l->D().end = CQvCoord2D(1, 2);
  // Moving sets the start and keeps the vector to the end: (1, 2) from (3, 3) gives (4, 5).
  l->MoveTo(CQvCoord2D(3, 3), nullptr, l.get());
  EXPECT_FLOAT_EQ(l->D().start.x, 3);
  EXPECT_FLOAT_EQ(l->D().end.x, 4);
  EXPECT_FLOAT_EQ(l->D().end.y, 5);
  float w = -1, h = 0;
  // Unlike a symbol or a box, a line keeps the sign of its extent, as it carries the direction: 3
  // - 1 = 2 for x, and 3 + 0 = 3 for y.
  l->ResizeObject(w, h, nullptr, l.get());
  EXPECT_FLOAT_EQ(l->D().end.x, 2);
  EXPECT_FLOAT_EQ(l->D().end.y, 3);
  CQvCoord2D a(1, 1), b(2, 0.5f), origin;
  EXPECT_TRUE(l->NormaliseDragRect(a, b, origin));
  EXPECT_FLOAT_EQ(origin.x, 1);
  l->ScaleBy(2, 0);
  EXPECT_FLOAT_EQ(l->D().start.x, 6);
  l->D().inGraphUnits = 1;
  l->ScaleBy(2, 0);
  EXPECT_FLOAT_EQ(l->D().start.x, 6);
}

TEST_F(Kinds, TheLoadedExtensionBindsEveryToolInOrder) {
  qvtest::TLoadedExtension qvgra("qvgra");
  ASSERT_TRUE(qvgra.Loaded());
  qvgra.init();
  EXPECT_EQ(qvgra.bind(nullptr), nullptr) << "no registry, nothing bound";
  qvtest::TBindingRegistry registry;
  qvgra.bind(registry.Map());
  ASSERT_EQ(QvDrawTools().size(), 29u);
  for (const QvDrawTool& t : QvDrawTools()) {
    CQvObList* list = nullptr;
    ASSERT_TRUE(FindCommandBindings(t.id, &list, registry.Map())) << t.id;
    EXPECT_EQ(list->GetCount(), 1) << t.id;
  }
  // Checked both ways: the command must create this style, and the object must report the same
  // command back.
  const std::pair<uint16_t, int16_t> styles[] = {{41208, 6}, {41215, 10}, {41200, 15}, {41211, 0}};
  for (auto [id, style] : styles) {
    CQvRef<CQvObject> made = registry.Make(id);
    auto* s = dynamic_cast<CQvSymbol*>(made.get());
    ASSERT_NE(s, nullptr) << id;
    EXPECT_EQ(s->D().style, style) << id;
    EXPECT_EQ(s->GetCreationCommandId(), id);
  }
  CQvRef<CQvObject> line = registry.Make(41251);
  EXPECT_NE(dynamic_cast<CQvLine*>(line.get()), nullptr);
  EXPECT_EQ(CreateDrawingForCommand(41257), nullptr) << "a box tool is not the shapes callback's";
  EXPECT_EQ(CreateDrawingForCommand(41260), nullptr) << "an id without a row";
  EXPECT_EQ(CreateBoxForCommand(41259), nullptr) << "not a box tool";
  // The bindings made by the extension are released before its exit is called.
  registry.Free();
  qvgra.exit();
}

TEST(TurnedText, AnglesOfVectorsAndTurnedPoints) {
  EXPECT_EQ(VectorAngleDegrees(1, 0), 0);
  EXPECT_EQ(VectorAngleDegrees(0, 1), 90);
  EXPECT_EQ(VectorAngleDegrees(0, -1), 270);
  EXPECT_EQ(VectorAngleDegrees(-1, 0), 180);
  EXPECT_EQ(VectorAngleDegrees(0, 0), 0);
  // The true angle is about 359.4 degrees. The range accepts either whole number beside it, but
  // not a negative angle or one near 0.
  const int16_t nearly = VectorAngleDegrees(1, -0.01f);
  EXPECT_GE(nearly, 359);
  EXPECT_LE(nearly, 360);
  int16_t x = 0, y = 0;
  // The first two arguments act as cosine and sine, here a quarter turn: x = 10 * 0 - 0 * 1 = 0
  // and y = 10 * 1 + 0 * 0 = 10.
  RotateDevicePoint(0, 1, 10, 0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 10);
  RotateDevicePoint(0.6f, 0.8f, 5, 5, &x, &y);
  EXPECT_EQ(x, 0);  // trunc(3 - 4 + 0.5), toward zero
  EXPECT_EQ(y, 7);
}

TEST_F(Kinds, EllipsesArePlacedResizedAndScaled) {
  CQvRef<CQvEllipse> e = Make<CQvEllipse>("Ellipse");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetTypeRecord()->GetDisplayName(), "Ellipse Properties");
  e->D().xRadius = 2, e->D().yRadius = 3;
  // The point is the corner of the bounding box, so each radius is added to reach the centre: 1 +
  // 2 = 3 and 1 + 3 = 4.
  e->MoveTo(CQvCoord2D(1, 1), nullptr, e.get());
  EXPECT_FLOAT_EQ(e->D().centre.x, 3);
  EXPECT_FLOAT_EQ(e->D().centre.y, 4);
  float w = -3, h = 2;
  // Width and height are full extents, so the radii become half of their absolute values: 3 / 2 =
  // 1.5 and 2 / 2 = 1.
  e->ResizeObject(w, h, nullptr, e.get());
  EXPECT_FLOAT_EQ(e->D().xRadius, 1.5f);
  EXPECT_FLOAT_EQ(e->D().yRadius, 1);
  EXPECT_FLOAT_EQ(w, 3);
  e->D().xRadius = 0;
  w = 5;
  e->ResizeObject(w, h, nullptr, e.get());
  EXPECT_EQ(e->D().xRadius, 0) << "a zero radius stays zero";
  e->D().xRadius = 1;
  e->D().inGraphUnits = 1;
  e->ScaleBy(2, 1);
  EXPECT_FLOAT_EQ(e->D().xRadius, 2);
  EXPECT_FLOAT_EQ(e->D().centre.x, 3) << "in graph units the centre stays";
  e->D().inGraphUnits = 0;
  e->ScaleBy(2, 1);
  EXPECT_FLOAT_EQ(e->D().centre.x, 6);
  EXPECT_EQ(e->GetCreationCommandId(), 41259);
  // The fill colour alone decides which of the two ellipse commands is reported; -1 means
  // unfilled.
  e->D().look.fillColor = -1;
  EXPECT_EQ(e->GetCreationCommandId(), 41265);
  CQvRef<CQvObject> unfilled(CreateDrawingForCommand(41265));
  auto* u = dynamic_cast<CQvEllipse*>(unfilled.get());
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->D().look.fillColor, -1);
}

TEST_F(Kinds, BoxesFromTheirToolsAndTheirPlacement) {
  CQvRef<CQvObject> plain(CreateBoxForCommand(41257));
  CQvRef<CQvObject> empty(CreateBoxForCommand(41263));
  CQvRef<CQvObject> round(CreateBoxForCommand(41264));
  auto* p = dynamic_cast<CQvBox*>(plain.get());
  auto* e = dynamic_cast<CQvBox*>(empty.get());
  auto* r = dynamic_cast<CQvBox*>(round.get());
  ASSERT_TRUE(p && e && r);
  EXPECT_EQ(e->D().style, 0);
  EXPECT_EQ(e->D().look.fillColor, -1);
  // Compared with a default-constructed record, so the test holds whatever the default fill colour
  // is.
  EXPECT_EQ(p->D().look.fillColor, CQvBox::Data().look.fillColor) << "41257 keeps the fill";
  EXPECT_EQ(r->D().style, 1);
  EXPECT_EQ(r->GetCreationCommandId(), 41264);
  EXPECT_EQ(p->GetCreationCommandId(), 41257);
  p->D().style = 2;
  EXPECT_EQ(p->GetCreationCommandId(), 41257) << "any other style counts as plain";
  float w = -3, h = 2;
  p->ResizeObject(w, h, nullptr, p);
  EXPECT_FLOAT_EQ(p->D().size.x, 3);
  EXPECT_FLOAT_EQ(w, 3);
  p->MoveTo(CQvCoord2D(1, 2), nullptr, p);
  EXPECT_FLOAT_EQ(p->D().corner.y, 2);
  p->D().inGraphUnits = 1;
  p->D().xRadius = 0.1f;
  // The size goes from 3 to 6 and the corner radius from 0.1 to 0.2; graph units hold back only
  // the position.
  p->ScaleBy(2, 0);
  EXPECT_FLOAT_EQ(p->D().size.x, 6);
  EXPECT_FLOAT_EQ(p->D().xRadius, 0.2f);
  EXPECT_FLOAT_EQ(p->D().corner.x, 1) << "in graph units the corner stays";
}
