// The statistics and fitting commands through sheets: NIST's datasets put
// into four-byte cells, the commands run as statements, their output cells
// compared with the certified values by log relative error against the
// figures docs/data-commands.md gives for the path through a sheet; the
// layouts of the output sheets; bad input refused with its message, every
// sheet as it was and no output sheet made.
#include <map>

#include "datacmd_fixture.h"
#include "nist.h"

namespace {

std::string Text(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

std::string Path(const std::string& name) {
  return std::string(QVINT_TEST_DIR) + "/strd/" + name + ".dat";
}

class StatCommands : public DataCommands {
 protected:
  // The dataset's columns into DS1 as Y, X (or X1..Xk), in file order.
  int32_t Load(const nist::File& f, const std::vector<std::string>& names) {
    const int32_t id = NewSheet("DS1");
    for (size_t j = 0; j < names.size(); ++j) {
      const int16_t col = static_cast<int16_t>(j + 1);
      EXPECT_EQ(DSCreateColumn(id, col, 'F'), 0);
      EXPECT_EQ(DSRenameColumn(id, col, names[j].c_str()), 0);
      for (size_t r = 0; r < f.data.size(); ++r)
        EXPECT_EQ(DSSetFloatCell(id, col, static_cast<int32_t>(r + 1),
                                 static_cast<float>(f.data[r].at(j))),
                  0);
    }
    QvSetContextDataSheet(id);
    return id;
  }
  // The cell of a result column in the row whose label column holds label.
  double At(const char* sheet, const char* column, const char* labelColumn, const char* label) {
    const int32_t id = Sheet(sheet);
    const int16_t c = ColumnNamed(id, column), l = ColumnNamed(id, labelColumn);
    EXPECT_GT(c, 0) << column;
    EXPECT_GT(l, 0) << labelColumn;
    for (int32_t r = 1; r <= DSGetColumnLength(id, l); ++r)
      if (TextCell(id, l, r) == label) {
        float f = 0;
        DSGetFloatCell(id, c, r, &f);
        return f;
      }
    ADD_FAILURE() << "no row " << label << " in " << labelColumn;
    return 0;
  }
  double Cell(const char* sheet, const char* column, int32_t row) {
    const int32_t id = Sheet(sheet);
    float f = 0;
    DSGetFloatCell(id, ColumnNamed(id, column), row, &f);
    return f;
  }
  std::map<std::string, double> lre;  // for the report at the end of a test
};

// The figure is what this build reached when the table was written; a
// result half a digit short of it is a fault.
#define CHECK_LRE(what, value, certified, figure)                                         \
  do {                                                                                    \
    const double l_ = nist::LRE(value, certified);                                        \
    EXPECT_GE(l_, (figure)-0.5) << what << ": " << (value) << " against " << (certified); \
    std::printf("LRE %-28s %5.1f\n", std::string(what).c_str(), l_);                      \
  } while (0)

// The figures below are those of docs/data-commands.md for the path through
// a sheet, where the data and the results are four-byte floats.
TEST_F(StatCommands, UnivariateSummariesOfNist) {
  const struct {
    const char* name;
    double mean, sd;
  } sets[] = {{"NumAcc1", 15.0, 15.0}, {"Lottery", 7.3, 7.5}, {"Michelso", 7.3, 4.7}};
  for (const auto& s : sets) {
    QvGetProjectObject()->CloseAll();
    nist::File f(Path(s.name));
    Load(f, {"Y"});
    ASSERT_TRUE(Run("Stats 54=Y, OutputDS=Out")) << Reports();
    CHECK_LRE(std::string(s.name) + " mean", At("Out", "Mean", "Variable", "Y"),
              f.Line("Sample Mean").at(0), s.mean);
    CHECK_LRE(std::string(s.name) + " sd", At("Out", "StdDev", "Variable", "Y"),
              f.Line("Sample Standard Deviation").at(0), s.sd);
    EXPECT_EQ(At("Out", "ValidObs", "Variable", "Y"), static_cast<double>(f.data.size()));
  }
}

TEST_F(StatCommands, OneWayAnovaOfNist) {
  const struct {
    const char* name;
    double between, within, f, r2;
  } sets[] = {{"SiRstv", 4.7, 5.7, 4.7, 4.8}, {"SmLs01", 7.0, 7.6, 15.0, 7.7}};
  for (const auto& s : sets) {
    QvGetProjectObject()->CloseAll();
    nist::File file(Path(s.name));
    Load(file, {"Level", "Y"});
    ASSERT_TRUE(Run("ANOVA 69=Y, 70=Level, OutputDS=Out")) << Reports();
    const std::string n = s.name;
    CHECK_LRE(n + " between SS", At("Out", "SS", "Source", "Level"), file.Line("Between").at(1),
              s.between);
    CHECK_LRE(n + " within SS", At("Out", "SS", "Source", "Error"), file.Line("Within").at(1),
              s.within);
    CHECK_LRE(n + " F", At("Out", "FValue", "Source", "Level"), file.Line("Between").at(3), s.f);
    CHECK_LRE(n + " R squared", At("Out", "Value", "Statistic", "R Squared"),
              file.Line("Certified R-Squared").at(0), s.r2);
    EXPECT_EQ(At("Out", "DF", "Source", "Error"), file.Line("Within").at(0));
  }
}

TEST_F(StatCommands, LinearRegressionOfNist) {
  const struct {
    const char* name;
    const char* statement;
    std::vector<std::string> columns;
    int firstB;
    double coef, se, sd, r2;
  } sets[] = {
      {"Norris", "Regress 69=Y, 70=X, OutputDS=Out", {"Y", "X"}, 0, 5.0, 5.4, 5.4, 8.4},
      {"Pontius",
       "Regress 69=Y, 70=X, CurveType=Polynomial, Order=2, OutputDS=Out",
       {"Y", "X"},
       0,
       6.0,
       5.2,
       5.2,
       7.7},
      {"NoInt1",
       "Regress 69=Y, 70=X, NoConstant=1, OutputDS=Out",
       {"Y", "X"},
       1,
       8.5,
       7.4,
       7.8,
       7.8},
      {"Longley",
       "Regress 69=Y, 70=\"X1..X6\", OutputDS=Out",
       {"Y", "X1", "X2", "X3", "X4", "X5", "X6"},
       0,
       4.9,
       6.1,
       7.1,
       7.8},
      // Wampler1's whole numbers are held exactly by floats: through a sheet
      // its fit keeps every digit. (Wampler5's values need ten digits, which
      // a float does not hold: its coefficients are lost in the cells.)
      {"Wampler1", "Regress 69=Y, 70=X, CurveType=Polynomial, Order=5, OutputDS=Out", {"Y", "X"},
       0, 15.0, 15.0, 15.0, 15.0},
      {"Wampler2", "Regress 69=Y, 70=X, CurveType=Polynomial, Order=5, OutputDS=Out", {"Y", "X"},
       0, 4.8, 6.3, 6.3, 15.0},
      {"Wampler3", "Regress 69=Y, 70=X, CurveType=Polynomial, Order=5, OutputDS=Out", {"Y", "X"},
       0, 15.0, 7.5, 8.7, 7.5},
      {"Wampler4", "Regress 69=Y, 70=X, CurveType=Polynomial, Order=5, OutputDS=Out", {"Y", "X"},
       0, 15.0, 7.5, 8.0, 7.6},
  };
  for (const auto& s : sets) {
    QvGetProjectObject()->CloseAll();
    nist::File f(Path(s.name));
    Load(f, s.columns);
    ASSERT_TRUE(Run(s.statement)) << Reports();
    const int32_t out = Sheet("Out");
    const int16_t coef = ColumnNamed(out, "Coefficient"), se = ColumnNamed(out, "StdError");
    for (int32_t r = 1; r <= DSGetColumnLength(out, coef); ++r) {
      const std::vector<double> b = f.Line("B" + std::to_string(r - 1 + s.firstB));
      ASSERT_EQ(b.size(), 2u);
      CHECK_LRE(std::string(s.name) + " B" + std::to_string(r - 1 + s.firstB),
                Floats(out, coef)[r - 1], b[0], s.coef);
      CHECK_LRE(std::string(s.name) + " se B" + std::to_string(r - 1 + s.firstB),
                Floats(out, se)[r - 1], b[1], s.se);
    }
    CHECK_LRE(std::string(s.name) + " residual SD", At("Out", "Value", "Statistic", "Residual SD"),
              f.Line("Standard Deviation").at(0), s.sd);
    CHECK_LRE(std::string(s.name) + " R squared", At("Out", "Value", "Statistic", "R Squared"),
              f.Line("R-Squared").at(0), s.r2);
  }
}

TEST_F(StatCommands, NonlinearFitsOfNist) {
  const struct {
    const char* name;
    const char* model;
    double coef, se;
  } sets[] = {
      {"Misra1a", "b1*(1-exp(-b2*X))", 7.3, 5.6},
      {"Chwirut2", "exp(-b1*X)/(b2+b3*X)", 7.1, 6.9},
      {"DanWood", "b1*X^b2", 6.6, 5.9},
      {"Thurber", "(b1+b2*X+b3*X^2+b4*X^3)/(1+b5*X+b6*X^2+b7*X^3)", 6.8, 6.4},
      {"BoxBOD", "b1*(1-exp(-b2*X))", 7.3, 7.5},
      {"Bennett5", "b1*(b2+X)^(-1/b3)", 4.7, 4.7},
      {"MGH17", "b1+b2*exp(-X*b4)+b3*exp(-X*b5)", 7.3, 5.9},
  };
  for (const auto& s : sets)
    for (int start = 0; start < 2; ++start) {
      QvGetProjectObject()->CloseAll();
      nist::File f(Path(s.name));
      Load(f, {"Y", "X"});
      std::string params;
      std::vector<std::vector<double>> b;
      for (int j = 1; !f.Line("b" + std::to_string(j) + " =").empty(); ++j) {
        b.push_back(f.Line("b" + std::to_string(j) + " ="));
        params += (j > 1 ? ", b" : "b") + std::to_string(j) + "=" +
                  Text(b.back()[static_cast<size_t>(start)]);
      }
      ASSERT_TRUE(Run(std::string("NonlinLS DependentVariable=Y, IndependentVariable=X, Model=\"") +
                      s.model + "\", Parameters=\"" + params + "\", OutputDS=Out"))
          << Reports();
      for (size_t j = 0; j < b.size(); ++j) {
        const std::string p = "b" + std::to_string(j + 1);
        const std::string tag =
            std::string(s.name) + " start " + std::to_string(start + 1) + " " + p;
        CHECK_LRE(tag, At("Out", "Estimate", "Parameter", p.c_str()), b[j].at(2), s.coef);
        CHECK_LRE(tag + " se", At("Out", "StdError", "Parameter", p.c_str()), b[j].at(3), s.se);
      }
    }
}

TEST_F(StatCommands, OutputLayouts) {
  NewSheet("DS1", "1 X F 1,2,3,4,5\n2 Y F 2,4.1,5.9,8.2,9.8\n3 G S a,b,a,b,a\n");
  QvSetContextDataSheet(Sheet("DS1"));
  // Into the data's own sheet results go after its last column.
  ASSERT_TRUE(Run("Stats 54=\"X,Y\", ConfidenceInterval=0")) << Reports();
  const int32_t ds1 = Sheet("DS1");
  EXPECT_EQ(DSGetColumnCount(ds1), 3 + 11 + 3);
  EXPECT_EQ(TextCell(ds1, 4, 2), "Y");
  EXPECT_EQ(Floats(ds1, ColumnNamed(ds1, "Mean")), (std::vector<float>{3, 6}));
  EXPECT_EQ(TextCell(ds1, ColumnNamed(ds1, "Statistic"), 1), "Minimum");
  EXPECT_EQ(Floats(ds1, ColumnNamed(ds1, "X_2")),
            (std::vector<float>{1, 5, 15, 3, 2.5f, 1.58113885f, 0.707106769f, 3, 5, 5}));
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(DSGetColumnCount(ds1), 3);

  // Another output sheet gets them from its first column; an interval of
  // 90% adds its limits.
  ASSERT_TRUE(
      Run("Stats 54=Y, Min=0, Max=0, Sum=0, Median=0, ValidObs=0, TotalObs=0, "
          "ConfidenceInterval=0.9, ByVariable=0, OutputDS=Out"))
      << Reports();
  const int32_t out = Sheet("Out");
  EXPECT_EQ(Dump(out).rfind("1 Variable S Y\n2 Mean F 6\n3 Variance F 9.72", 0), 0u) << Dump(out);
  EXPECT_GT(ColumnNamed(out, "LowerCL90"), 0);
  EXPECT_NEAR(Cell("Out", "UpperCL90", 1) - 6, 2.131846786 * Cell("Out", "StdErr", 1), 1e-5);

  // Frequencies: counts, percents, densities, cumulative counts.
  ASSERT_TRUE(Run("Frequencies 54=X, LowerBound=0, UpperBound=6, NumberOfIntervals=3, OutputDS=F1"))
      << Reports();
  EXPECT_EQ(Dump(Sheet("F1")), "1 X_Lower F 0,2,4\n2 X_Upper F 2,4,6\n3 X_Counts F 1,2,2\n");
  ASSERT_TRUE(Run("Frequencies 54=X, IntervalWidth=2, Cumulative=1, 136=Percents, OutputDS=F2"))
      << Reports();
  EXPECT_EQ(Dump(Sheet("F2")), "1 X_Lower F 1,3\n2 X_Upper F 3,5\n3 X_Percents F 40,100\n");
  ASSERT_TRUE(Run("Frequencies 54=X, NumberOfIntervals=2, 136=Densities, OutputDS=F3"))
      << Reports();
  EXPECT_EQ(Dump(Sheet("F3")),
            "1 X_Lower F 1,3\n2 X_Upper F 3,5\n3 X_Densities F 0.200000003,0.300000012\n");

  // Correlations as a matrix, ANOVA with a text factor.
  ASSERT_TRUE(Run("Correlations 54=\"X,Y\", OutputDS=C")) << Reports();
  EXPECT_EQ(Dump(Sheet("C")).substr(0, 21), "1 Variable S X,Y\n2 X ");
  EXPECT_NEAR(Cell("C", "Y", 1), 0.998, 1e-3);
  ASSERT_TRUE(Run("ANOVA 69=Y, 70=G, OutputDS=A")) << Reports();
  EXPECT_EQ(TextCell(Sheet("A"), 1, 1), "G");
  EXPECT_EQ(Floats(Sheet("A"), 2), (std::vector<float>{1, 3, 4}));
}

TEST_F(StatCommands, RegressionOutputs) {
  NewSheet("DS1", "1 X F 1,2,3,4,5,M\n2 Y F 2.1,3.9,6.2,7.8,10.1,7\n");
  QvSetContextDataSheet(Sheet("DS1"));
  ASSERT_TRUE(
      Run("Regress 69=Y, 70=X, ConfidenceBounds=0.95, Predicted=1, Residuals=1, "
          "Correlations=1, PredictionRange=\"3, 0, 10, Auto\", OutputDS=R"))
      << Reports();
  const int32_t r = Sheet("R");
  std::string names;
  for (int16_t n = 1; n <= DSGetColumnCount(r); ++n) {
    char t[32] = {};
    DSGetColumnName(r, n, t, sizeof t);
    names += std::string(t) + " ";
  }
  EXPECT_EQ(names,
            "Term Coefficient StdError TValue Prob Lower95 Upper95 Statistic Value Source DF SS MS "
            "FValue ProbF Corr1 Corr2 Predicted PredLower95 PredUpper95 Residual PredX PredY "
            "PredYLower95 PredYUpper95 ");
  EXPECT_EQ(TextCell(r, 1, 2), "X");
  EXPECT_NEAR(Cell("R", "Coefficient", 2), 1.99, 1e-5);
  EXPECT_EQ(At("R", "Value", "Statistic", "Observations"), 5);
  // The row without an X has no predicted value.
  EXPECT_FALSE(std::isfinite(Cell("R", "Predicted", 6)));
  EXPECT_NEAR(Cell("R", "Predicted", 1) + Cell("R", "Residual", 1), 2.1, 1e-5);
  EXPECT_EQ(Floats(r, ColumnNamed(r, "PredX")), (std::vector<float>{0, 5, 10}));
  EXPECT_NEAR(Cell("R", "PredY", 3), Cell("R", "Coefficient", 1) + 10 * Cell("R", "Coefficient", 2),
              1e-4);
  EXPECT_GT(Cell("R", "PredYUpper95", 3) - Cell("R", "PredY", 3),
            Cell("R", "PredYUpper95", 2) - Cell("R", "PredY", 2));

  // The curve types fit the transformed model.
  ASSERT_TRUE(Run("Regress 69=Y, 70=X, CurveType=\"Power\", OutputDS=P")) << Reports();
  EXPECT_EQ(TextCell(Sheet("P"), 1, 1), "Constant");

  // The dialog form runs as its script form, and the history keeps that.
  QvClearHistory(-1);
  ASSERT_TRUE(Run("RegressDialog 69=Y, 70=X, Order=2, Predicted=Sequence, 7049=4, OutputDS=D"))
      << Reports();
  EXPECT_EQ(Floats(Sheet("D"), ColumnNamed(Sheet("D"), "PredX")),
            (std::vector<float>{1, 2.33333325f, 3.66666675f, 5}));
  ASSERT_EQ(QvGetHistoryCount(), 1);
  EXPECT_EQ(QvGetHistoryEntry(0).rfind("Regress ", 0), 0u) << QvGetHistoryEntry(0);
}

struct Refusal {
  const char* statement;
  int error;
};

TEST_F(StatCommands, BadInputIsRefusedAndChangesNothing) {
  const Refusal cases[] = {
      {"Stats 54=T, OutputDS=Out", 601},
      {"Stats 54=E, OutputDS=Out", 540},
      {"Stats 54=X, ConfidenceInterval=1.5, OutputDS=Out", 468},
      {"Stats 54=\"X..\", OutputDS=Out", 532},
      {"Regress 69=Y, 70=\"X,X2\", OutputDS=Out", 541},
      {"Regress 69=Y, 70=X, Order=2, CurveType=Polynomial, 14=DS1, OutputDS=Out", 0},
      {"Regress 69=Y, 70=X, Order=5, CurveType=Polynomial, OutputDS=Out", 540},
      {"Regress 69=T, 70=X, OutputDS=Out", 601},
      {"Regress 69=Y, 70=X, CurveType=Cubic, OutputDS=Out", 543},
      {"Regress 69=Y, 70=\"X,X2\", PredictionRange=\"5\", OutputDS=Out", 541},
      {"NonlinLS DependentVariable=Y, IndependentVariable=X, Model=\"a*(\", Parameters=\"a=1\", "
       "OutputDS=Out",
       550},
      {"NonlinLS DependentVariable=Y, IndependentVariable=X, Model=\"a*q\", Parameters=\"a=1\", "
       "OutputDS=Out",
       550},
      {"NonlinLS DependentVariable=Y, IndependentVariable=X, Model=\"a*exp(b*X)\", "
       "Parameters=\"a=1, b=20\", MaxIterations=2, OutputDS=Out",
       542},
      {"NonlinLS DependentVariable=Y, IndependentVariable=X, Model=\"a*X\", Parameters=\"a\", "
       "OutputDS=Out",
       543},
      {"NonlinLS DependentVariable=Y, IndependentVariable=X, Model=\"X*X\", Parameters=\"X=1\", "
       "OutputDS=Out",
       543},
      {"ANOVA 69=Y, 70=G1, OutputDS=Out", 540},
      {"Frequencies 54=X, LowerBound=5, UpperBound=1, OutputDS=Out", 543},
      {"Correlations 54=\"X,E\", OutputDS=Out", 540},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.statement);
    QvGetProjectObject()->CloseAll();
    QvClearUndo();
    const int32_t id = NewSheet("DS1",
                                "1 X F 1,2,3,4\n2 Y F 1,4,9,16\n3 T S a,b,c,d\n4 E F M,M\n"
                                "5 X2 F 1,2,3,4\n6 G1 S a,a,a,a\n");
    QvSetContextDataSheet(id);
    const std::string before = Dump(id);
    const bool ran = Run(c.statement);
    EXPECT_EQ(Dump(id), before);
    if (!c.error) {
      EXPECT_TRUE(ran) << Reports();
      continue;
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(Sheet("Out"), -1) << "an output sheet was left behind";
    EXPECT_NE(std::find(Ids().begin(), Ids().end(), c.error), Ids().end()) << Reports();
    EXPECT_EQ(QvGetUndoCount(), 0);
  }
  // 100% bounds are warned about and left out; the rest is computed.
  QvGetProjectObject()->CloseAll();
  QvSetContextDataSheet(NewSheet("DS1", "1 X F 1,2,3\n"));
  ASSERT_TRUE(Run("Stats 54=X, ConfidenceInterval=1, OutputDS=Out")) << Reports();
  EXPECT_EQ(Ids(), std::vector<int>{10557});
  EXPECT_EQ(ColumnNamed(Sheet("Out"), "LowerCL100"), -1);
}

}  // namespace

namespace {

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A script runs Stats, Regress and NonlinLS and writes their output sheets
// as text: the files are those in tests/datacmd, byte for byte.
TEST_F(StatCommands, AScriptWritesTheOutputSheetsAsText) {
  const fs::path here = fs::path(QVINT_TEST_DIR) / "datacmd";
  QvSetContextDataSheet(NewSheet("DS1"));
  ASSERT_TRUE(Run("outdir = \"" + dir.string() + "\"\n" + FileBytes(here / "report.qvs")))
      << Reports();
  for (const char* name : {"stats.txt", "regress.txt", "nonlin.txt"}) {
    SCOPED_TRACE(name);
    const std::string expected = FileBytes(here / name), got = FileBytes(dir / name);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, expected);
  }
}

}  // namespace

namespace {

TEST_F(StatCommands, TwoFactorsAndTheColumnLimitOfResults) {
  // A balanced two-factor layout: the sequential sums of squares of each
  // factor, through the command.
  const int32_t id = NewSheet("DS1", "1 Y F 1,2,3,2,3,4\n2 A S p,p,p,q,q,q\n3 B F 1,2,3,1,2,3\n");
  QvSetContextDataSheet(id);
  ASSERT_TRUE(Run("ANOVA 69=Y, 70=\"A,B\", OutputDS=Out")) << Reports();
  EXPECT_EQ(Dump(Sheet("Out")).substr(0, 40), "1 Source S A,B,Error,Total\n2 DF F 1,2,2,");
  EXPECT_NEAR(At("Out", "SS", "Source", "A"), 1.5, 1e-6);
  EXPECT_NEAR(At("Out", "SS", "Source", "B"), 4.0, 1e-6);
  // Results into the data's own sheet that would pass position 16000 are
  // refused, and the sheet stays as it was.
  ASSERT_EQ(DSCreateColumn(id, 15995, 'F'), 0);
  const std::string before = Dump(id);
  EXPECT_FALSE(Run("Stats 54=Y, OutputDS=DS1"));
  EXPECT_EQ(Ids(), std::vector<int>{545});
  EXPECT_EQ(Dump(id), before);
  // Variable, Mean, TotalObs and the interval fit from 15996 to 16000.
  ASSERT_TRUE(
      Run("Stats 54=Y, ByVariable=0, Min=0, Max=0, Sum=0, Variance=0, StdDev=0, StdErr=0, "
          "Median=0, ValidObs=0, OutputDS=DS1"))
      << Reports();
  EXPECT_EQ(DSGetColumnCount(id), 16000);
}

}  // namespace

namespace {

TEST_F(StatCommands, StatisticsOfUnnamedColumnsGoIntoTheirOwnSheetAsTheDialogOffers) {
  // The Descriptive Statistics dialog's defaults: the selected columns,
  // both layouts, the results into the data's own sheet.
  const int32_t id = NewSheet("DS1", "1 - F 3,1,2\n2 - F 33,11,22\n");
  QvSetContextDataSheet(id);
  ASSERT_TRUE(Run("Stats 54=\"1..2\", ConfidenceInterval=0, OutputDS=DS1")) << Reports();
  EXPECT_EQ(TextCell(id, 3, 1), "1") << "the variables by their numbers";
  EXPECT_EQ(TextCell(id, 3, 2), "2");
  EXPECT_EQ(Floats(id, ColumnNamed(id, "Mean")), (std::vector<float>{2, 22}));
  // The by-variable columns of unnamed columns stay unnamed.
  const int32_t statistic = ColumnNamed(id, "Statistic");
  ASSERT_GT(statistic, 0);
  EXPECT_EQ(Floats(id, static_cast<int16_t>(statistic + 2)).at(3), 22.0f) << "the second's mean";
}

}  // namespace
