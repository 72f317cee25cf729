// Coordinates, transforms, scales, coordinate systems and outlines against
// values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gscoordsys.h"
#include "gsoutline.h"
#include "gstransform.h"

namespace {
// The float nearest to a quarter turn in radians. It is not exact: its cosine is about -4.4e-8,
// not 0, so rotated points have to be compared with a tolerance.
constexpr float kPi2 = 1.5707963267948966f;
}

// Floats reach a device point by two routes that round differently. Set and assignment take the
// floor of the value plus 0.5, while construction from two floats cuts toward zero, so -1.7 gives
// -2 by the first route and -1 by the second.
TEST(Coordinates, RoundingIntoDevicePoints) {
  struct Case {
    float in;
    int16_t set;    // Set / operator=: half up
    int16_t trunc;  // construction from two floats
  } cases[] = {
      {2.5f, 3, 2}, {-2.5f, -2, -2}, {-0.5f, 0, 0}, {-1.7f, -2, -1}, {-0.4f, 0, 0}, {-2.0f, -2, -2},
      {2.9f, 3, 2}, {40000.0f, -25536, -25536}, {-2.9f, -3, -2}, {0.49999997f, 0, 0},
  };
  // Two rows guard the arithmetic itself. 40000 does not fit 16 bits and wraps to 40000 - 65536 =
  // -25536. 0.49999997f plus 0.5 is exactly 1 when added in float precision, which would give 1,
  // so the sum needs a wider type to give 0.
  for (const Case& c : cases) {
    CQvCoordPoint p;
    p.Set(0, c.in);
    EXPECT_EQ(p.x, c.set) << c.in;
    EXPECT_EQ(CQvCoordPoint(c.in, 0.0f).x, c.trunc) << c.in;
    CQvCoordPoint q;
    q = CQvCoord2D(c.in, c.in);
    EXPECT_EQ(q.y, c.set) << c.in;
  }
  // C++ leaves the conversion of NaN to an integer undefined, so the result has to be chosen
  // before the conversion; it is 0.
  CQvCoordPoint nan;
  nan.Set(0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan.x, 0);
  // Every device point survives its way to float and back, below 0 too
  // (adding 0.5 and truncating toward zero would turn -2 into -1), and at or
  // above -0.5 half up is the same as adding 0.5 and truncating.
  for (int v = -600; v <= 600; ++v) {
    CQvCoordPoint w;
    w.Set(0, static_cast<float>(v));
    EXPECT_EQ(w.x, v);
    CQvCoordPoint back;
    back = CQvCoord2D(w.Get(0), w.Get(1));
    EXPECT_EQ(back.x, v);
    const float near = static_cast<float>(v) + 0.3f;
    w.Set(0, near);
    // Below -0.5 the two formulas part: for -0.7, half up gives the floor of -0.2, which is -1,
    // while truncating -0.2 gives 0.
    if (near >= -0.5f) {
      EXPECT_EQ(w.x, static_cast<int>(std::trunc(near + 0.5))) << near;
    }
  }
}

TEST(Coordinates, AssignmentBetweenKindsRunsOverTheDestination) {
  CQvCoord2D a(CQvCoord3D(1, 2, 3));
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(a.y, 2.0f);
  CQvCoord3D b(9, 9, 9);
  // The source has no third component, and what it lacks reads as 0, so the old z of 9 is cleared
  // and not kept.
  b = CQvCoord2D(1, 2);
  EXPECT_EQ(b.x, 1.0f);
  EXPECT_EQ(b.y, 2.0f);
  EXPECT_EQ(b.z, 0.0f);
  CQvCoord3D c(1, 1, 1);
  // Here the missing z is added as 0, so unlike in plain assignment the old z of 1 stays.
  c += CQvCoord2D(2, 3);
  EXPECT_EQ(c.x, 3.0f);
  EXPECT_EQ(c.y, 4.0f);
  EXPECT_EQ(c.z, 1.0f);
  c -= CQvCoord3D(1, 1, 1);
  EXPECT_EQ(c.z, 0.0f);
}

TEST(Coordinates, OutOfRangeIndexesReadZeroAndChangeNothing) {
  CQvCoord2D a(1, 2);
  EXPECT_EQ(a.Get(2), 0.0f);
  a.Set(2, 5);
  // As an unsigned index -1 becomes the largest value there is, far beyond the two components.
  a.Set(static_cast<unsigned>(-1), 5);
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(a.y, 2.0f);
  CQvCoordND n(3);
  n.Set(1, 4);
  EXPECT_EQ(n.Get(5), 0.0f);
  // Set does not grow an N-dimensional coordinate; its dimension changes by assignment, as the
  // next test shows.
  n.Set(5, 1);
  EXPECT_EQ(n.GetDimension(), 3);
  EXPECT_EQ(n.Get(1), 4.0f);
}

TEST(Coordinates, NDimensionalAssignmentResizesAndKeepsItselfOnSelfAssignment) {
  CQvCoordND n(CQvCoord3D(1, 2, 3));
  ASSERT_EQ(n.GetDimension(), 3);
  // Resizing the storage before copying would destroy the very values that are to be copied,
  // because source and destination are one object.
  n = n;  // a coordinate assigned to itself stays as it is
  ASSERT_EQ(n.GetDimension(), 3);
  EXPECT_EQ(n.Get(2), 3.0f);
  // Going down to no components and up again to two checks that an empty coordinate can still be
  // assigned to.
  n = CQvCoordND(0);
  EXPECT_EQ(n.GetDimension(), 0);
  n = CQvCoord2D(7, 8);
  EXPECT_EQ(n.GetDimension(), 2);
  EXPECT_EQ(n.Get(1), 8.0f);
}

TEST(CoordArrays, ConversionRoundsAndCopiesOnlyTheDestinationCount) {
  CQvCoord2DArray floats(2);
  floats.SetAt(0, CQvCoord2D(0.4f, 0.6f));
  floats.SetAt(1, CQvCoord2D(-1.5f, 2.5f));
  CQvCoordPointArray points(2);
  // Elements are converted half up, as in Set: -1.5 gives -1 and 2.5 gives 3, where cutting toward
  // zero would give 2.
  points.CopyFrom(floats);
  CQvCoordPoint p;
  points.GetAt(0, p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 1);
  points.GetAt(1, p);
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, 3);

  CQvCoord3DArray longer(3);
  for (unsigned i = 0; i < 3; ++i) longer.SetAt(i, CQvCoord3D(i + 1.0f, 0, 0));
  CQvCoord2DArray shorter(2);
  shorter.CopyFrom(longer);
  CQvCoord2D q;
  shorter.GetAt(1, q);
  EXPECT_EQ(q.x, 2.0f);

  // A source shorter than the destination reads as zeros, not past its end.
  CQvCoord2DArray wide(3);
  // The 9s make the later zeros meaningful: element 2 must be overwritten by CopyFrom, not merely
  // left as it was created.
  wide.SetAt(2, CQvCoord2D(9, 9));
  wide.CopyFrom(shorter);
  wide.GetAt(2, q);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  // Construction from an array takes over the source's count, whereas CopyFrom keeps the
  // destination's.
  CQvCoordPointArray fromTwo(shorter);
  EXPECT_EQ(fromTwo.GetCount(), 2);
}

TEST(CoordArrays, EmptyArrayHasNoStorageAndTwoArchiveBytes) {
  CQvCoord2DArray empty(0);
  EXPECT_EQ(empty.GetData(), nullptr);
  // Index 0 is already out of range in an empty array, so the write must be dropped, as there is
  // no storage to receive it.
  empty.SetAt(0, CQvCoord2D(1, 1));
  EXPECT_EQ(empty.GetCount(), 0);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    empty.Serialize(ar);
    ar.Close();
  }
  // Only the 16-bit count is written, with no element bytes after it.
  EXPECT_EQ(file.GetLength(), 2u);
}

TEST(CoordArrays, ArchiveFormsAreCountThenRawElements) {
  CQvCoordPointArray points(2);
  points.SetAt(0, CQvCoordPoint(int16_t{1}, int16_t{-2}));
  points.SetAt(1, CQvCoordPoint(int16_t{300}, int16_t{4}));
  CQvCoord3DArray xyz(1);
  xyz.SetAt(0, CQvCoord3D(1.0f, 2.0f, -0.5f));
  CQvCoordND nd(CQvCoord2D(1.0f, 4.0f));
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    points.Serialize(ar);
    xyz.Serialize(ar);
    nd.Serialize(ar);
    ar.Close();
  }
  // Numbers are little-endian: 300 is 0x012C and is stored as 2C 01. The three records take 2 +
  // 2*4, 2 + 12 and 2 + 2*4 bytes, 34 in all. An N-dimensional coordinate has the same form as an
  // array, its dimension serving as the count.
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x04, 0x00,  // points, -2 kept
      0x01, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,
      0x00, 0x00, 0x00, 0xBF,                                    // one 3D element
      0x02, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x40,  // two floats
  };
  EXPECT_EQ(file.Data(), expected);
  file.SeekToBegin();
  CQvCoordPointArray p2;
  CQvCoord3DArray x2;
  CQvCoordND n2;
  {
    // Nothing in the bytes tells which kind of array follows, so the objects must be read in the
    // order in which they were written.
    CArchive ar(&file, CArchive::load);
    p2.Serialize(ar);
    x2.Serialize(ar);
    n2.Serialize(ar);
  }
  ASSERT_EQ(p2.GetCount(), 2);
  EXPECT_EQ(p2.GetData()[1].x, 300);
  EXPECT_EQ(x2.GetData()[0].z, -0.5f);
  EXPECT_EQ(n2.Get(1), 4.0f);
}

TEST(CoordArrays, CountBeyondTheDataIsRefusedBeforeAllocating) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // The count promises 60000 elements of 12 bytes, 720000 bytes, but only the four bytes of one
    // float follow.
    ar << uint16_t{60000} << 1.0f;
    ar.Close();
  }
  file.SeekToBegin();
  CQvCoord3DArray a(1);
  a.SetAt(0, CQvCoord3D(5, 5, 5));
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(a.Serialize(ar), CArchiveException);
  ASSERT_EQ(a.GetCount(), 1);  // the old contents stay
  EXPECT_EQ(a.GetData()[0].x, 5.0f);
}

// ---------------------------------------------------------------- transforms

namespace {
// Components are read through Get, so any kind of coordinate can be passed; one without a z reads
// as 0 there. The tolerance absorbs the rounding of the sines and cosines.
void ExpectNear(const CQvCoord& c, float x, float y, float z) {
  EXPECT_NEAR(c.Get(0), x, 1e-6);
  EXPECT_NEAR(c.Get(1), y, 1e-6);
  EXPECT_NEAR(c.Get(2), z, 1e-6);
}
}  // namespace

TEST(Transforms, MapForwardAndBackAgainstHandValues) {
  struct Step {
    // A rotation uses the axis and takes its angle in radians from a. A translation and a scaling
    // use a, b and c and ignore the axis.
    enum { rotate, translate, scale } kind;
    int16_t axis;
    float a, b, c;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    CQvCoord3D in, forward;
  } cases[] = {
      {"identity", {}, {1, 2, 3}, {1, 2, 3}},
      {"rotate z", {{Step::rotate, 2, kPi2, 0, 0}}, {1, 0, 0}, {0, 1, 0}},
      {"rotate x", {{Step::rotate, 0, kPi2, 0, 0}}, {0, 1, 0}, {0, 0, 1}},
      {"rotate y", {{Step::rotate, 1, kPi2, 0, 0}}, {0, 0, 1}, {1, 0, 0}},
      {"axis 3 is nothing", {{Step::rotate, 3, kPi2, 0, 0}}, {1, 2, 3}, {1, 2, 3}},
      {"axis -1 is nothing", {{Step::rotate, -1, kPi2, 0, 0}}, {1, 2, 3}, {1, 2, 3}},
      {"translate", {{Step::translate, 0, 1, 2, 3}}, {0, 0, 0}, {1, 2, 3}},
      {"scale, zero counts as one", {{Step::scale, 0, 2, 0, 4}}, {1, 1, 1}, {2, 1, 4}},
      // Composed on the right: the translation added last moves the point
      // first, then the rotation turns it.
      {"rotate then translate",
       {{Step::rotate, 2, kPi2, 0, 0}, {Step::translate, 0, 1, 0, 0}},
       {0, 0, 0},
       {0, 1, 0}},
  };
  // In the last case the origin first moves to (1, 0, 0) and is then turned to (0, 1, 0). Composed
  // the other way round, it would end at (1, 0, 0).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQvTransform3D t;
    for (const Step& s : c.steps) {
      if (s.kind == Step::rotate) t.Rotate(s.axis, s.a);
      else if (s.kind == Step::translate) t.Translate(CQvCoord3D(s.a, s.b, s.c));
      else t.Scale(CQvCoord3D(s.a, s.b, s.c));
    }
    CQvCoord3D out, back;
    t.MapForward(c.in, out);
    ExpectNear(out, c.forward.x, c.forward.y, c.forward.z);
    // The inverse starts from the computed point, so each case also proves the round trip. The
    // scaling with a 0 can be undone only because the 0 counts as one; a true zero factor would
    // lose y.
    t.MapInverse(out, back);
    ExpectNear(back, c.in.x, c.in.y, c.in.z);
  }
}

TEST(Transforms, ClampZeroesLargeValuesAndNaNButNotNegatives) {
  CQvTransform3D t;
  CQvCoord3D out;
  // In a plain matrix product 0 times infinity is NaN, which would spoil y and z as well. Only the
  // bad component may turn to 0.
  t.MapForward(CQvCoord3D(std::numeric_limits<float>::infinity(), 1, 2), out);
  ExpectNear(out, 0, 1, 2);
  t.MapForward(CQvCoord3D(std::numeric_limits<float>::quiet_NaN(), 1, 2), out);
  EXPECT_EQ(out.x, 0.0f);
  // The limit lies between 3.2e38 and 3.3e38 and works upward only: the equally large negative y
  // passes unchanged.
  t.MapForward(CQvCoord3D(3.3e38f, -3.3e38f, 3.2e38f), out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, -3.3e38f);
  EXPECT_EQ(out.z, 3.2e38f);
}

TEST(Transforms, InvertTwiceAndPointOutputRounds) {
  CQvTransform3D t;
  t.Translate(CQvCoord3D(1.5f, -2.5f, 0));
  CQvCoordPoint p;
  t.MapForward(CQvCoord2D(1.0f, 0.0f), p);
  EXPECT_EQ(p.x, 3);   // 2.5 rounds to 3
  EXPECT_EQ(p.y, -2);  // -2.5 rounds half up to -2
  // Inverting exchanges the two directions, so mapping forward now takes the translation away and
  // (1.5, -2.5) returns to the origin. The second Invert restores the first state.
  t.Invert();
  CQvCoord3D out;
  t.MapForward(CQvCoord3D(1.5f, -2.5f, 0), out);
  ExpectNear(out, 0, 0, 0);
  t.Invert();
  t.MapForward(CQvCoord3D(0, 0, 0), out);
  ExpectNear(out, 1.5f, -2.5f, 0);
}

// A matrix constructed without arguments is all zeros, not the identity, so it maps every vector
// to zero.
TEST(Transforms, MatrixOperations) {
  CQvMatrix4D zero;
  const float v[4] = {1, 2, 3, 4};
  float r[4];
  zero.TransformVector(v, r);
  for (float x : r) EXPECT_EQ(x, 0.0f);
  CQvTranslation3D t(1, 2, 3);
  // The translation sits in the last column of the forward matrix, which is why it shows up in row
  // 3 after transposing.
  CQvMatrix4D m(t.GetForward());
  m.Transpose();
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[3][1], 2.0f);
  EXPECT_EQ(m.m[3][2], 3.0f);
  EXPECT_EQ(m.m[0][3], 0.0f);
  // Multiply reads every old element before writing: squaring a matrix
  // with a full column gives the hand product.
  CQvMatrix4D a(1.0f);
  a.m[0][1] = 2;
  a.m[1][0] = 3;
  // The matrix is both operand and destination. If element [0][0] were overwritten with 7 too
  // early, [0][1] would come out as 7*2 + 2*1 = 16 instead of 4.
  a.Multiply(a);
  EXPECT_EQ(a.m[0][0], 7.0f);  // 1*1 + 2*3
  EXPECT_EQ(a.m[0][1], 4.0f);  // 1*2 + 2*1
  EXPECT_EQ(a.m[1][0], 6.0f);
  EXPECT_EQ(a.m[1][1], 7.0f);
}

TEST(Transforms, StoredRotationReloadsAsTransform3DThatMapsAlike) {
  CQvRef<CQvTransform3D> rot(new CQvRotation3D(2, kPi2));
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<CObject*>(rot.get());
    ar.Close();
  }
  // The class name written is the plain 3D transform's, then two matrices.
  const std::vector<uint8_t>& bytes = file.Data();
  ASSERT_GE(bytes.size(), 8u + 14u);
  // The name starts after six bytes: the tag for a new class, the schema number and the length of
  // the name, two bytes each.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[6]), 14), "CQvTransform3D");
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CQvRef<CQvTransform3D> back(
      static_cast<CQvTransform3D*>(ar.ReadObject(RUNTIME_CLASS(CQvTransform3D))));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetRuntimeClass(), RUNTIME_CLASS(CQvTransform3D));
  CQvCoord3D out;
  back->MapForward(CQvCoord3D(1, 0, 0), out);
  ExpectNear(out, 0, 1, 0);
}

TEST(Transforms, LoadingRefusesAnObjectThatIsNoMatrix) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CQvRef<CQvLinearScale> wrong(new CQvLinearScale("x", 2));
    // Two objects are written because a transform stores two matrices. They are valid archive
    // objects, so the refusal has to come from their class and not from a lack of data.
    ar << static_cast<CObject*>(wrong.get()) << static_cast<CObject*>(wrong.get());
    ar.Close();
  }
  file.SeekToBegin();
  CQvTransform3D t;
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(t.Serialize(ar), CArchiveException);
  CQvCoord3D out;
  t.MapForward(CQvCoord3D(1, 2, 3), out);
  ExpectNear(out, 1, 2, 3);  // still the identity it was
}

// ---------------------------------------------------------------- scales

TEST(Scales, ForwardAndInverse) {
  CQvLinearScale four("x", 4);
  // The factor divides on the way forward, 10 / 4 = 2.5, and multiplies on the way back.
  EXPECT_EQ(four.MapForward(10), 2.5f);
  EXPECT_EQ(four.MapInverse(2.5f), 10.0f);
  // With a factor of 0 both directions give 0, which avoids the division; such a scale cannot be
  // undone.
  CQvLinearScale zero("x", 0);
  EXPECT_EQ(zero.MapForward(10), 0.0f);
  EXPECT_EQ(zero.MapInverse(10), 0.0f);
  CQvLogScale log;
  // Values without a logarithm map to 0, the same as 1 does. The inverse therefore cannot tell
  // them apart and returns 1 for 0. This scale uses the natural logarithm.
  EXPECT_EQ(log.MapForward(-1), 0.0f);
  EXPECT_EQ(log.MapForward(1), 0.0f);
  EXPECT_NEAR(log.MapForward(static_cast<float>(M_E)), 1.0f, 1e-7);
  EXPECT_EQ(log.MapInverse(0), 1.0f);
  CQvCoordDimension dim("x");
  EXPECT_EQ(dim.MapForward(7.5f), 7.5f);
  dim.SetScale(new CQvLinearScale("x", 4));
  EXPECT_EQ(dim.MapForward(10), 2.5f);
  // A null scale removes the current one, and values then pass through unchanged in both
  // directions.
  dim.SetScale(nullptr);
  EXPECT_EQ(dim.GetScale(), nullptr);
  EXPECT_EQ(dim.MapInverse(7.5f), 7.5f);
}

TEST(Scales, DimensionStoredAndReloaded) {
  CQvCoordDimension with("x"), without("y");
  CQvRef<CQvLinearScale> scale(new CQvLinearScale("lin", 2));
  with.SetScale(scale.get());
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    with.Serialize(ar);
    without.Serialize(ar);
    ar.Close();
  }
  file.SeekToBegin();
  CQvCoordDimension a, b;
  CArchive ar(&file, CArchive::load);
  a.Serialize(ar);
  // The dimension without a scale must come back with none, and reading the first must stop
  // exactly where the second begins.
  b.Serialize(ar);
  EXPECT_EQ(a.GetName(), "x");
  EXPECT_EQ(a.MapForward(10), 5.0f);
  EXPECT_EQ(b.GetName(), "y");
  EXPECT_EQ(b.GetScale(), nullptr);
}

// ---------------------------------------------------------------- coordinate systems

TEST(CoordSystems, MappingAgainstHandValues) {
  struct Case {
    const char* name;
    int16_t logX;
    float scaleX;  // 0: none
    CQvCoord2D in, out;
  } cases[] = {
      {"plain", 0, 0, {3, 4}, {3, 4}},
      {"log x", 1, 0, {100, 5}, {2, 5}},
      {"linear scale 2", 0, 2, {10, 1}, {5, 1}},
      {"log first, then the scale", 1, 2, {1000, 0}, {1.5f, 0}},
  };
  // The logarithm of an axis has base 10, unlike that of CQvLogScale. In the last case 1000
  // becomes 3 and then 3 / 2 = 1.5; scaling first would give the logarithm of 500, about 2.7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
    s->SetLogAxis(0, c.logX);
    if (c.scaleX != 0) {
      EXPECT_EQ(s->SetDimension(0, new CQvLinearScale("x", c.scaleX)), 1);
    }
    CQvCoord2D out, back;
    s->MapForward(c.in, out);
    EXPECT_NEAR(out.x, c.out.x, 1e-6);
    EXPECT_NEAR(out.y, c.out.y, 1e-6);
    s->MapInverse(out, back);
    // The tolerance for x is looser because undoing a logarithm magnifies rounding: near 1000 an
    // error in the exponent grows about 2300 times.
    EXPECT_NEAR(back.x, c.in.x, 1e-4);
    EXPECT_NEAR(back.y, c.in.y, 1e-6);
  }
}

TEST(CoordSystems, AxisIndexesOutsideTwoAreRefused) {
  CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
  CQvRef<CQvLinearScale> scale(new CQvLinearScale("x", 2));
  EXPECT_EQ(s->SetDimension(2, scale.get()), 0);
  EXPECT_EQ(s->SetLogAxis(2, 1), 0);
  EXPECT_EQ(s->GetDimension(2), nullptr);
  // A refused call must not keep a reference; the one counted here is the test's own.
  EXPECT_EQ(scale->GetRefCount(), 1);
}

TEST(CoordSystems, TransformAfterTheAxesAndPointOutputRounds) {
  CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
  CQvRef<CQvTransform3D> t(new CQvTransform3D);
  t->Scale(CQvCoord3D(10, 10, 1));
  s->SetTransform(t.get());
  s->SetLogAxis(1, 1);
  CQvCoordPoint p;
  // The axes come first: y is log 10 = 1, then 1 * 10 = 10. Transforming first would give log 100
  // = 2.
  s->MapForward(CQvCoord2D(0.25f, 10), p);
  EXPECT_EQ(p.x, 3);  // 2.5 rounds up
  EXPECT_EQ(p.y, 10);
}

TEST(CoordSystems, FactoriesAndArrays) {
  CQvRef<CQvCoordSystem> base(new CQvCoordSystem);
  CQvRef<CQvCoordSystem2D> two(new CQvCoordSystem2D);
  CQvRef<CQvCoordSystem2Di> dev(new CQvCoordSystem2Di);
  // Each system creates the kind of coordinate that it works in: 3D for the base, 2D floats for
  // the plane, 16-bit points for the device.
  CQvRef<CQvCoord> c(base->CreateCoord());
  EXPECT_TRUE(dynamic_cast<CQvCoord3D*>(c.get()));
  c = two->CreateCoord();
  EXPECT_TRUE(dynamic_cast<CQvCoord2D*>(c.get()));
  c = dev->CreateCoord();
  EXPECT_TRUE(dynamic_cast<CQvCoordPoint*>(c.get()));
  CQvRef<CQvCoordArray> empty(dev->CreateCoordArray(0));
  EXPECT_TRUE(dynamic_cast<CQvCoordPointArray*>(empty.get()));
  CQvCoord2DArray src(0);
  dev->MapArrayForward(src, *empty);
  EXPECT_EQ(empty->GetCount(), 0);

  CQvCoord2DArray in(2);
  in.SetAt(0, CQvCoord2D(100, 1));
  in.SetAt(1, CQvCoord2D(1000, 2));
  two->SetLogAxis(0, 1);
  CQvCoord2DArray out(2);
  two->MapArrayForward(in, out);
  EXPECT_NEAR(out.GetData()[1].x, 3.0f, 1e-6);
  EXPECT_EQ(out.GetData()[1].y, 2.0f);
}

TEST(CoordSystems, StoredSystemKeepsTheTransformButNotTheAxes) {
  CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
  CQvRef<CQvTransform3D> t(new CQvTranslation3D(1, 2, 0));
  s->SetTransform(t.get());
  s->SetLogAxis(0, 1);
  s->SetDimension(1, new CQvLinearScale("y", 2));
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<CObject*>(s.get());
    ar.Close();
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CQvRef<CQvCoordSystem2D> back(
      static_cast<CQvCoordSystem2D*>(ar.ReadObject(RUNTIME_CLASS(CQvCoordSystem2D))));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->IsLogAxis(0), 0);
  EXPECT_EQ(back->GetDimension(1), nullptr);
  CQvCoord2D out;
  // Only the translation acts: 10 + 1 and 10 + 2. Had the axes been stored too, the result would
  // be 1 + 1 = 2 and 5 + 2 = 7.
  back->MapForward(CQvCoord2D(10, 10), out);
  EXPECT_EQ(out.x, 11.0f);
  EXPECT_EQ(out.y, 12.0f);
}

// ---------------------------------------------------------------- outlines

TEST(Outlines, HitTestSegmentCases) {
  struct Case {
    float x1, y1, x2, y2, px, py, width;
    int16_t hit;
  } cases[] = {
      {0, 0, 10, 0, 5, 1.9f, 4, 1},   {0, 0, 10, 0, 5, 2, 4, 0},
      {0, 0, 10, 0, 12, 0, 4, 1},     {0, 0, 10, 0, 12.5f, 0, 4, 0},
      {3, 3, 3, 3, 4, 4, 2, 1},       {3, 3, 3, 3, 4.1f, 3, 2, 0},
      {0, 0, 10, 10, 5, 5, 0.1f, 1},  {0, 0, 10, 10, 5, 6, 1, 0},
  };
  // The width is the full width, so half of it counts on each side. Beside the segment the limit
  // itself misses (distance 2 at width 4), but past an end it still hits (12 on a segment ending
  // at 10). A segment of no length is tested as a square: (4, 4) lies about 1.41 from (3, 3), yet
  // hits at width 2.
  for (const Case& c : cases)
    EXPECT_EQ(HitTestSegment(c.x1, c.y1, c.x2, c.y2, c.px, c.py, c.width), c.hit)
        << c.px << "," << c.py;
}

TEST(Outlines, RectangleOutlinePointsAndHits) {
  CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
  CQvRef<CQvOutline> rect;
  ASSERT_EQ(s->CreateRectOutline(CQvCoord2D(0, 0), CQvCoord2D(10, 5), rect), 1);
  // The outline is a closed ring: the first corner is repeated as the fifth point, so each of the
  // four edges joins two neighbouring points.
  const float expected[5][2] = {{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}};
  ASSERT_EQ(rect->GetPoints()->GetCount(), 5);
  for (unsigned i = 0; i < 5; ++i) {
    CQvCoord2D p;
    rect->GetPoints()->GetAt(i, p);
    EXPECT_EQ(p.x, expected[i][0]);
    EXPECT_EQ(p.y, expected[i][1]);
  }
  // HitTest widens the rectangle by the whole tolerance on each side, here to 11 and 6. HitEdge
  // below takes a full line width, so 2 reaches only 1 from an edge and a point well inside
  // misses.
  EXPECT_EQ(rect->HitTest(CQvCoord2D(10.9f, 5.9f), 1), 1);
  EXPECT_EQ(rect->HitTest(CQvCoord2D(11.1f, 0), 1), 0);
  EXPECT_EQ(rect->HitEdge(CQvCoord2D(5, 0.9f), 2), 1);
  EXPECT_EQ(rect->HitEdge(CQvCoord2D(5, 2.5f), 2), 0);
}

TEST(Outlines, BoundsRoundThePointsFirst) {
  CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
  CQvRef<CQvOutline> seg;
  ASSERT_EQ(s->CreateSegment(CQvCoord2D(1.4f, 2.6f), CQvCoord2D(5.5f, 0.2f), seg), 1);
  CQvCoordPoint lo, hi;
  // The ends round to (1, 3) and (6, 0). The smallest and largest values per axis are (1, 0) and
  // (6, 3), which the margin of 2 widens to (-1, -2) and (8, 5).
  seg->GetBounds(lo, hi, 2);
  EXPECT_EQ(lo.x, -1);
  EXPECT_EQ(lo.y, -2);
  EXPECT_EQ(hi.x, 8);
  EXPECT_EQ(hi.y, 5);
}

TEST(Outlines, DeviceSystemStoresPointsAndMappingReplacesThem) {
  CQvRef<CQvCoordSystem2Di> dev(new CQvCoordSystem2Di);
  CQvRef<CQvOutline> seg;
  dev->CreateSegment(CQvCoord2D(0.5f, 1.4f), CQvCoord2D(2, 2), seg);
  CQvRef<CQvCoordPointArray> points;
  ASSERT_EQ(seg->GetPointArray(points), 1);
  EXPECT_EQ(points.get(), seg->GetPoints());  // the array itself
  EXPECT_EQ(points->GetData()[0].x, 1);
  EXPECT_EQ(points->GetData()[0].y, 1);

  CQvRef<CQvCoordSystem2D> s(new CQvCoordSystem2D);
  CQvRef<CQvTransform3D> t(new CQvTranslation3D(10, 0, 0));
  s->SetTransform(t.get());
  // Mapping starts from the stored device point, already rounded from 0.5 to 1, and gives 1 + 10 =
  // 11. The points change kind on the way, to 3D forward and to 2D back, and the inverse returns
  // 1, not the 0.5 first given.
  seg->MapForward(*s);
  EXPECT_TRUE(dynamic_cast<const CQvCoord3DArray*>(seg->GetPoints()));
  CQvCoord3D p;
  seg->GetPoints()->GetAt(0, p);
  EXPECT_EQ(p.x, 11.0f);
  seg->MapInverse(*s);
  EXPECT_TRUE(dynamic_cast<const CQvCoord2DArray*>(seg->GetPoints()));
  seg->GetPoints()->GetAt(0, p);
  EXPECT_EQ(p.x, 1.0f);
}

TEST(PlaneFunctions, RectanglesAndProjections) {
  QvFloatRect out;
  // Rectangles that only touch do intersect; the result is then a strip without width, here at x =
  // 1.
  EXPECT_EQ(IntersectFloatRect(&out, {0, 0, 1, 1}, {1, 0, 2, 1}), 1);
  EXPECT_EQ(out.x1, 1);
  EXPECT_EQ(out.y1, 0);
  EXPECT_EQ(out.x2, 1);
  EXPECT_EQ(out.y2, 1);
  // The output is written even when nothing is shared, and is then inside out: x1 is the larger
  // start, 2, and x2 the smaller end, 1. Callers have to go by the return value.
  EXPECT_EQ(IntersectFloatRect(&out, {0, 0, 1, 1}, {2, 0, 3, 1}), 0);
  EXPECT_EQ(out.x1, 2);
  EXPECT_EQ(out.x2, 1);
  QvRect16 u;
  // The first rectangle has its corners reversed and counts as 0 to 5 on both axes; taken as it
  // stands, it would give a wrong smallest y.
  UnionRect16(&u, {5, 5, 0, 0}, {-1, 2, 1, 3});
  EXPECT_EQ(u.x1, -1);
  EXPECT_EQ(u.y1, 0);
  EXPECT_EQ(u.x2, 5);
  EXPECT_EQ(u.y2, 5);
  EXPECT_EQ(IsPointInRect(5, 0, {0, 0, 5, 5}), 1);
  EXPECT_EQ(IsPointInRect(6, 0, {0, 0, 5, 5}), 0);
  EXPECT_EQ(IsPointInFloatRect(0.5f, 0.5f, {1, 1, 0, 0}), 1);
  EXPECT_EQ(Rect16ContainsRect({0, 0, 10, 10}, {0, 2, 10, 3}), 1);
  EXPECT_EQ(FloatRectContainsRect({0, 0, 10, 10}, {0, 2, 10.5f, 3}), 0);
  float x = 7, y = 8;
  // A direction of zero length has nothing to project on and would mean dividing by 0, so the
  // outputs keep their old values.
  ProjectOnDirection(1, 1, 0, 0, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  ProjectOnDirection(3, 4, 1, 0, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0);
  // The direction need not have unit length: the dot product 3*0 + 4*2 = 8 is divided by the
  // length 2.
  EXPECT_FLOAT_EQ(ProjectedLength(3, 4, 0, 2), 4.0f);
  // The distance carries no sign: the point lies 3 below the line and the result is +3.
  EXPECT_FLOAT_EQ(PointLineDistance(0, 0, 4, 0, 1, -3), 3.0f);
}
