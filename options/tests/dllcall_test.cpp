/*
 * Checks the calling of functions in shared libraries from a signature text such as "i=(i,l)",
 * where the letter before the sign is the result type and those in brackets are the arguments. The
 * tests go from parsing the text, through calls with real functions of each width, to packed
 * argument blocks and the table of known functions. Ordinary failures are expected to give one
 * captured report and a zero result. Loaded libraries are shared state, so the fixture frees them
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dllcall.h"
#include "qvexcept.h"
#include "reportcapture.h"

namespace {

// The test library is built beside the test program; the loader finds it by
// the program's run path, as it finds any library a script names.
constexpr const char* kLib = "qvdlltest.so";

class DllCall : public ::testing::Test {
 protected:
  // Without this a library would stay loaded into the next test, and the tests that expect
  // CountCalls to start at 1 would depend on their order.
  void TearDown() override { FreeDllCallState(); }
  ReportCapture reports;
};

struct SignatureCase {
  const char* text;
  int ok;
  const char* codes;  // the argument letters expected
  char result;
  const char* message;  // the report, when refused
};

// Spaces are skipped, and a type must be a single letter, so "il" is refused. The letters d and f
// are good for arguments but not for results. "(v)" gives one code, v, while "()" gives none; both
// describe a call without arguments.
TEST_F(DllCall, ParsesSignaturesAndRefusesBadOnesWithTheirMessage) {
  const SignatureCase cases[] = {
      {"i=(i,i,i,p,p,p)", 1, "iiippp", 'i', nullptr},
      {"i=(v)", 1, "v", 'i', nullptr},
      {"v = ( c , d , f , l , s )", 1, "cdfls", 'v', nullptr},
      {"c=()", 1, "", 'c', nullptr},
      {"d=(i)", 0, "", 0, "Illegal 'C' return data type specified: d."},
      {"f=(i)", 0, "", 0, "Illegal 'C' return data type specified: f."},
      {"ii=(i)", 0, "", 0, "Illegal 'C' return data type specified: ii."},
      {"i=(i,x)", 0, "", 0, "Illegal 'C' data type specified: x."},
      {"i=(i,il)", 0, "", 0, "Illegal 'C' data type specified: il."},
      {"", 0, "", 0, "INTERNAL ERROR: no args specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    reports.Clear();
    // One element more than the greatest number of arguments, for the zero that closes the list.
    uint16_t codes[QV_DLL_MAX_ARGS + 1];
    // Starts at -1 so that a count of 0 for "c=()" is known to have been written by the parser.
    int16_t count = -1;
    uint16_t result = 0;
    EXPECT_EQ(ParseCSignature(c.text, codes, &count, &result), c.ok);
    if (c.ok) {
      ASSERT_EQ(count, static_cast<int16_t>(std::strlen(c.codes)));
      for (int k = 0; k < count; ++k) EXPECT_EQ(codes[k], static_cast<uint16_t>(c.codes[k]));
      EXPECT_EQ(codes[count], 0);
      EXPECT_EQ(result, static_cast<uint16_t>(c.result));
      EXPECT_TRUE(reports.Texts().empty());
    } else {
      ASSERT_EQ(reports.Texts().size(), 1u);
      EXPECT_EQ(reports.Texts()[0], c.message);
    }
  }
}

TEST_F(DllCall, ThirtyTwoArgumentsParseAndThirtyThreeAreTooMany) {
  // Builds a signature of n int arguments: 3 gives "i=(i,i,i)".
  auto signature = [](int n) {
    std::string s = "i=(";
    for (int k = 0; k < n; ++k) s += k ? ",i" : "i";
    return s + ")";
  };
  uint16_t codes[QV_DLL_MAX_ARGS + 1];
  int16_t count = 0;
  uint16_t result = 0;
  EXPECT_EQ(ParseCSignature(signature(32).c_str(), codes, &count, &result), 1);
  EXPECT_EQ(count, 32);
  EXPECT_TRUE(reports.Texts().empty());
  EXPECT_EQ(ParseCSignature(signature(33).c_str(), codes, &count, &result), 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0], "INTERNAL ERROR: too many args");
}

TEST_F(DllCall, OverlongTextIsRefusedAndALongBadTokenIsReportedWhole) {
  // The text is 258 characters long. Its one token would also be an illegal type, so the message
  // shows that the length is checked first.
  std::string tooLong = "i=(" + std::string(254, 'i') + ")";
  uint16_t codes[QV_DLL_MAX_ARGS + 1];
  EXPECT_EQ(ParseCSignature(tooLong.c_str(), codes, nullptr, nullptr), 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0], "INTERNAL ERROR: arg string too long");

  // A 200-letter token overflowed the fixed message buffer of old.
  reports.Clear();
  std::string token(200, 'q');
  // At 204 characters this text passes the length check, and the token itself is what gets
  // refused.
  std::string sig = "i=(" + token + ")";
  EXPECT_EQ(ParseCSignature(sig.c_str(), codes, nullptr, nullptr), 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0], "Illegal 'C' data type specified: " + token + ".");
}

TEST_F(DllCall, CallsRealFunctionsWithEveryWidthInOrder) {
  int16_t i = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "Sum3", 0, "i=(i,i,i)", &i, 1000, 2000, -500), 2500);
  EXPECT_EQ(i, 2500);
  // The argument after the function name is the pascal flag, here 1. The expected 79 is 100 - 3 *
  // 7, so the values must arrive in the order written whatever the convention.
  EXPECT_EQ(CallDllFunctionV(kLib, "Ordered", 1, "i=(i,i,i)", &i, 100, 3, 7), 79);
  EXPECT_EQ(i, 79);

  // The function answers 16 bits whatever the result type. 210000 is 3 * 65536 + 13392, so the
  // answer is 13392 and the whole value is found in the variable.
  int32_t l = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "MulLong", 0, "l=(l,l)", &l, 70000, 3), 
            static_cast<int16_t>(210000));
  EXPECT_EQ(l, 210000);

  char c = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "NextChar", 0, "c=(c)", &c, 'A'), 'B');
  EXPECT_EQ(c, 'B');

  // One argument of each width in a row: a wrong size for one would misplace those after it. The
  // string counts with its length 4, and 5.5 and 20.25 count as 5 and 20.
  EXPECT_EQ(CallDllFunctionV(kLib, "MixAll", 0, "i=(c,i,l,s,f,d)", &i, 1, 10, 100, "abcd",
                             5.5, 20.25),
            1 + 10 + 100 + 4 + 5 + 20);

  const char* text = "hello";
  const char* back = nullptr;
  // The answer is ignored because 16 bits cannot hold a pointer; the stored result is compared
  // instead.
  CallDllFunctionV(kLib, "Identity", 0, "p=(p)", &back, text);
  EXPECT_EQ(back, text);
}

// C++ passes a float through variable arguments as a double, so the 8 bytes given must be narrowed
// to 4 before the call. Comparing the bit patterns shows that the callee got a real float.
TEST_F(DllCall, AFloatArgumentArrivesAsASingleFloat) {
  int32_t bits = 0;
  int16_t r = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "FloatBits", 0, "i=(f,p)", &r, 1.25, &bits), 1);
  float f = 1.25f;
  int32_t expected;
  std::memcpy(&expected, &f, 4);
  EXPECT_EQ(bits, expected);
}

// The counter lives in the library's own memory. It goes on from 1 to 3 while the library stays
// loaded, and starts again at 1 after the state is freed and the library is loaded anew.
TEST_F(DllCall, ALibraryStaysLoadedBetweenCallsUntilTheStateIsFreed) {
  int16_t r = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "CountCalls", 0, "i=(v)", &r), 1);
  EXPECT_EQ(CallDllFunctionV(kLib, "CountCalls", 0, "i=(v)", &r), 2);
  EXPECT_EQ(CallDllFunctionV(kLib, "CountCalls", 0, "i=()", &r), 3);
  FreeDllCallState();
  EXPECT_EQ(CallDllFunctionV(kLib, "CountCalls", 0, "i=(v)", &r), 1);
}

TEST_F(DllCall, AWideResultIsStoredWholeAndAnsweredByItsLowWord) {
  int32_t l = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "WideResult", 0, "l=(v)", &l), 0x5678);
  EXPECT_EQ(l, 0x12345678);
  // A 16-bit result writes two bytes, no more.
  uint8_t dest[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  CallDllFunctionV(kLib, "Sum3", 0, "i=(i,i,i)", dest, 1, 1, 1);
  EXPECT_EQ(dest[0], 3);
  EXPECT_EQ(dest[1], 0);
  EXPECT_EQ(dest[2], 0xAA);
}

// The results are preset to -1 or 77, so a zero afterwards proves that the failed call cleared
// them. A script then does not go on with a stale value.
TEST_F(DllCall, MissingLibraryOrFunctionIsReportedAndTheResultIsZero) {
  int32_t l = -1;
  EXPECT_EQ(CallDllFunctionV("no-such-library.so", "Sum3", 0, "l=(i)", &l, 1), 0);
  EXPECT_EQ(l, 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_NE(reports.Texts()[0].find("The library \"no-such-library.so\" cannot be loaded"),
            std::string::npos);

  reports.Clear();
  int16_t i = -1;
  EXPECT_EQ(CallDllFunctionV(kLib, "NoSuchFunction", 0, "i=(i)", &i, 1), 0);
  EXPECT_EQ(i, 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "The function \"NoSuchFunction\" cannot be found in the library \"qvdlltest.so\".");

  reports.Clear();
  QV_DLL_RESULT result{'i', 77};
  uint16_t codes[] = {0};
  // A call by ordinal that cannot be made follows the same rule: it answers 0, clears the result
  // and gives one report.
  EXPECT_EQ(CallDllByOrdinal(kLib, 3, nullptr, 0, codes, 0, &result), 0);
  EXPECT_EQ(result.lValue, 0);
  EXPECT_EQ(reports.Texts().size(), 1u);
}

TEST_F(DllCall, ArgumentsBeyondTheBlockRefuseTheWholeCall) {
  int16_t r = 0;
  ASSERT_EQ(CallDllFunctionV(kLib, "CountCalls", 0, "i=(v)", &r), 1);
  reports.Clear();
  r = -1;
  // Seventeen doubles need 136 bytes; none of them is passed.
  EXPECT_EQ(CallDllFunctionV(kLib, "SeventeenDoubles", 0,
                             "i=(d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d,d)", &r, 1.0, 1.0, 1.0, 1.0,
                             1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0),
            0);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0], "INTERNAL ERROR: args do not fit the argument block");
  // The count goes on at 2, so the refused call did not unload the library.
  EXPECT_EQ(CallDllFunctionV(kLib, "CountCalls", 0, "i=(v)", &r), 2);

  // A block shorter than its codes need is refused the same way.
  reports.Clear();
  QV_DLL_RESULT result{'i', 0};
  uint16_t codes[] = {'i', 'i', 'i', 0};
  // Three int arguments need 6 bytes and the block has 4. The size passed with the block is what
  // lets the call be refused before anything is read beyond its end.
  uint8_t block[4] = {1, 0, 2, 0};
  EXPECT_EQ(CallDllByName(kLib, "Sum3", block, 0, codes, sizeof block, &result), 0);
  EXPECT_EQ(reports.Texts().size(), 1u);
}

// With the pascal flag set, the upper-case form of the name is tried as well. With the flag at 0
// the same name is not found and is reported.
TEST_F(DllCall, APascalFunctionIsFoundUnderItsUpperCaseExport) {
  int16_t r = 0;
  EXPECT_EQ(CallDllFunctionV(kLib, "Shouted", 1, "i=(i)", &r, 21), 42);
  EXPECT_TRUE(reports.Texts().empty());
  EXPECT_EQ(CallDllFunctionV(kLib, "Shouted", 0, "i=(i)", &r, 21), 0);
  EXPECT_EQ(reports.Texts().size(), 1u);
}

TEST_F(DllCall, CallWithArgsTakesAPackedBlock) {
  uint16_t codes[] = {'i', 'i', 'i', 0};
  // Each int takes two bytes, low byte first and with no gaps: 100, 3 and 7. This is the same call
  // as the Ordered one above, so it must also give 79.
  uint8_t block[6] = {100, 0, 3, 0, 7, 0};
  QV_DLL_RESULT result{'i', 0};
  // The answer here tells whether the call was made; the function's value is in result.lValue.
  EXPECT_EQ(CallDllByName(kLib, "Ordered", block, 1, codes, sizeof block, &result), 1);
  EXPECT_EQ(result.lValue, 79);
  // A null function address throws, unlike a name that cannot be found, which is reported.
  EXPECT_THROW(CallWithArgs(nullptr, block, 0, codes, sizeof block, &result), CQvException);
}

TEST_F(DllCall, OwnFunctionsAnswerTheirValues) {
  int16_t r = 0;
  // Thirteen arguments are more than the usual calling conventions pass in registers, so some of
  // them have to travel on the stack.
  EXPECT_EQ(CallFunctionV(reinterpret_cast<void*>(&TestCallee13), 1,
                          "i=(i,i,i,i,i,i,i,i,i,i,i,i,i)", &r, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                          11, 12, 13),
            99);
  EXPECT_EQ(CallFunctionV(reinterpret_cast<void*>(&TestCallee0), 0, "i=(v)", &r), 99);
  EXPECT_EQ(CallFunctionV(reinterpret_cast<void*>(&TestCalleeC), 0, "i=(i,l)", &r, 1, 3), 1);
  EXPECT_EQ(CallFunctionV(reinterpret_cast<void*>(&TestCalleeP), 1, "i=(i,l)", &r, 1, 3), 2);
  // A void function has no value to answer, so the caller gets a fixed code and not whatever was
  // left behind.
  EXPECT_EQ(CallFunctionV(reinterpret_cast<void*>(&TestCallee0), 0, "v=(v)", &r),
            QV_DLL_NO_RESULT);
  SelfTestCalls();
  EXPECT_TRUE(reports.Texts().empty());

  float dest[3] = {1, 2, 3};
  const float src[3] = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(AddFloatArrays(3, dest, src), 1);
  EXPECT_FLOAT_EQ(dest[0], 1.5f);
  EXPECT_FLOAT_EQ(dest[1], 2.5f);
  EXPECT_FLOAT_EQ(dest[2], 3.5f);
  // A length of 0 succeeds and leaves the array alone: the first element keeps the 1.5 from the
  // call before.
  EXPECT_EQ(AddFloatArrays(0, dest, src), 1);
  EXPECT_FLOAT_EQ(dest[0], 1.5f);
}

TEST_F(DllCall, KnownFunctionsAreFoundByTheirExactName) {
  std::string signature, library;
  int16_t pascal = 0;
  EXPECT_EQ(LookupDllFunction("GetUserString", signature, pascal, library), 1);
  EXPECT_EQ(signature, "i=(i,i,i,p,p,p)");
  EXPECT_EQ(pascal, 1);
  EXPECT_EQ(library, "QVASK.DLL");
  // Lookup respects case, unlike the search for conversion function names.
  EXPECT_EQ(LookupDllFunction("getuserstring", signature, pascal, library), 0);
  EXPECT_EQ(LookupDllFunction("OpenDialog", signature, pascal, library), 1);
  EXPECT_EQ(signature, "i=(i,i,i,i,i,i,i,p,p)");
  // A name ending in ".DLL" is put into lower case and gets the ending ".so"; another name passes
  // unchanged.
  EXPECT_EQ(DllLibraryFileName("QVASK.DLL"), "qvask.so");
  EXPECT_EQ(DllLibraryFileName("libm.so.6"), "libm.so.6");
}

TEST_F(DllCall, AKnownFunctionOfTheFrameworkIsCalledInItsLibrary) {
  std::string signature, library;
  int16_t pascal = 0;
  ASSERT_EQ(LookupDllFunction("CallTest", signature, pascal, library), 1);
  EXPECT_EQ(library, "QVCMD.DLL");
  // The framework's file is libqvcmd.so: a ".DLL" name is found as the
  // program's modules are, with and without the "lib".
  int16_t r = 0;
  // Library, convention and signature come straight from the lookup, so this also checks that the
  // table's entry fits the real function: 2 + 40 gives 42.
  EXPECT_EQ(CallDllFunctionV(library.c_str(), "CallTest", pascal, signature.c_str(), &r, 2, 40),
            42);
  EXPECT_EQ(r, 42);
  // This library's file has no "lib" in front, which covers the other way of finding a ".DLL"
  // name.
  EXPECT_EQ(CallDllFunctionV("QVDLLTEST.DLL", "Shouted", 1, "i=(i)", &r, 4), 8);
  EXPECT_TRUE(reports.Texts().empty());
}

}  // namespace
