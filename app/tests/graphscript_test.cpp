// Graph sheets driven by scripts in the real program, run headless with -Q:
// pictures exported by ExportGraph, the text DisplayGraphCommands writes run
// again into a sheet, and the batch example of docs/batch-pictures.md run
// exactly as the page gives it.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <sstream>

#include "app_fixture.h"

using namespace apptest;

namespace {

// A data sheet Data1 with the columns x and y, and the graph sheet GS1
// with a line plot of them in Graph1.
const char* const kSheetScript =
    "Set Name=Data1, Type=DataSheet\n"
    "CurrentDS 16=Data1\n"
    "Import FileName=xy.csv, NameRow=1, StartRow=2\n"
    "Set Name=GS1, Type=GraphSheet\n"
    "Set Name=GS1:Graph1, Type=Graph2D, Title=\"Levels\"\n"
    "Set Name=GS1:Graph1:Plot1, Type=Plot2D, Data=Data1, Columns1=1, Columns2=2, "
    "LineColor=Red, LineWidth=2\n";

struct ScriptRun {
  World w;
  ScriptRun() {
    WriteFile(w.start + "/VEXO.INI", w.Settings({}));
    WriteFile(w.start + "/xy.csv", "x,y\n1,1\n2,4\n3,2\n4,5\n");
  }
  Outcome Script(const std::string& text, const std::string& name = "run.zys") {
    WriteFile(w.start + "/" + name, text);
    return RunVexo(w, {QStringLiteral("-Q"), QString::fromStdString(name)});
  }
  // Script files run one after the other in one run of the program.
  Outcome Scripts(const std::vector<std::string>& names) {
    QStringList args{QStringLiteral("-Q")};
    for (const std::string& n : names) args << QString::fromStdString(n);
    return RunVexo(w, args);
  }
  std::string File(const std::string& name) const { return Slurp(w.start + "/" + name); }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(w.start + "/" + name);
  }
};

// The pixels of the plot's line (the palette's dark red) in the picture.
std::vector<QPoint> RedPixels(const QImage& image) {
  std::vector<QPoint> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 100 && c.green() < 60 && c.blue() < 60) out.emplace_back(x, y);
    }
  return out;
}

// The mean height of the red pixels in the picture's column x (and the two
// beside it); -1 when there are none.
double RedHeightAt(const std::vector<QPoint>& red, int x) {
  double sum = 0;
  int n = 0;
  for (const QPoint& p : red)
    if (std::abs(p.x() - x) <= 1) sum += p.y(), ++n;
  return n ? sum / n : -1;
}

// Checks that the picture draws the values as a line over equally spaced
// x from the first to the last: at each x the line is higher where the
// value is greater.
void ExpectLineOf(const QImage& image, const std::vector<double>& values) {
  const std::vector<QPoint> red = RedPixels(image);
  ASSERT_GT(red.size(), 100u) << "no plot line in the picture";
  int left = image.width(), right = 0;
  for (const QPoint& p : red) left = std::min(left, p.x()), right = std::max(right, p.x());
  std::vector<double> heights;
  for (size_t i = 0; i < values.size(); ++i) {
    // A little inside the ends, where the line is only half as wide.
    int x = left + static_cast<int>((right - left) * i / (values.size() - 1.0) + 0.5);
    x = std::clamp(x, left + 2, right - 2);
    heights.push_back(RedHeightAt(red, x));
    ASSERT_GE(heights.back(), 0) << "the line misses x " << x;
  }
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t j = 0; j < values.size(); ++j)
      if (values[i] > values[j] + 0.3) {
        EXPECT_LT(heights[i], heights[j] - 3) << "point " << i + 1 << " is not above point " << j + 1;
      }
}

}  // namespace

TEST(GraphScripts, ExportGraphWritesTheKindItsTypeOrTheFilesExtensionNames) {
  ScriptRun r;
  struct Case {
    const char* arguments;
    const char* file;
    const char* begins;
  } cases[] = {
      {"FileName=g.png", "g.png", "\x89PNG"},
      {"FileName=g.svg", "g.svg", "<?xml"},
      {"FileName=g.pdf", "g.pdf", "%PDF-"},
      {"FileName=G.PNG", "G.PNG", "\x89PNG"},
      // The type asked for wins over the extension.
      {"FileName=picture.out, ExportType=SVG", "picture.out", "<?xml"},
      {"OutputFile=g2.png, ExportType=PDF", "g2.png", "%PDF-"},
  };
  std::string script = kSheetScript;
  for (const Case& c : cases) script += std::string("ExportGraph Name=GS1, ") + c.arguments + "\n";
  Outcome o = r.Script(script);
  ASSERT_EQ(o.status, 0) << o.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string bytes = r.File(c.file);
    EXPECT_EQ(bytes.substr(0, strlen(c.begins)), c.begins);
  }
  // The page's own size, 11 by 8.5 inches: 96 pixels an inch, 72 points.
  QImage png;
  ASSERT_TRUE(png.load(QString::fromStdString(r.w.start + "/g.png")));
  EXPECT_EQ(png.size(), QSize(1056, 816));
  ExpectLineOf(png, {1, 4, 2, 5});
  EXPECT_NE(r.File("g.pdf").find("/MediaBox [0 0 792"), std::string::npos);
  EXPECT_NE(r.File("g.svg").find("viewBox=\"0 0 792 612\""), std::string::npos);
  EXPECT_NE(r.File("g.svg").find("stroke=\"#800000\""), std::string::npos) << "no plot line";
}

TEST(GraphScripts, ExportGraphThatCannotWriteEndsTheScriptWithItsMessage) {
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"FileName=g.gif", "Cannot export the graph sheet to \"g.gif\""},
      {"FileName=g", "Cannot export the graph sheet to \"g\""},
      {"FileName=g.png, ExportType=JPEG", "not as JPEG"},
      {"FileName=no-such-folder/g.png", "Cannot open file no-such-folder/g.png."},
      {"ExportType=PNG", "the subcommand \"FileName\" is required but was not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ScriptRun r;
    WriteFile(r.w.start + "/g.png", "an older picture");
    Outcome o = r.Script(std::string(kSheetScript) + "ExportGraph Name=GS1, " + c.arguments +
                         "\nprint \"went on\"\n");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("went on"), std::string::npos) << o.out;
    // Nothing written: an older file keeps its bytes, and no other appears.
    EXPECT_EQ(r.File("g.png"), "an older picture");
    EXPECT_FALSE(r.Exists("g.gif") || r.Exists("g") || r.Exists("g.png.part"));
  }
}

TEST(GraphScripts, TheTextOfDisplayGraphCommandsMakesTheSameSheetAgain) {
  ScriptRun r;
  Outcome made = r.Script(
      std::string(kSheetScript) +
      "SetLineSpecs Name=GS1:Line1, Start=\"1, 1\", End=\"5, 4\", LineWidth=5, LineColor=Green\n"
      "SetArrowSpecs Name=GS1:Arrow1, Start=\"6, 1\", End=\"9, 2\"\n"
      "SetCommentSpecs Name=GS1:Comment1, 1302=\"2, 6\", Size=\"3, 1\"\n"
      "SetBoxSpecs Name=GS1:Box1, 1302=\"7, 5\", Size=\"2, 1.5\", FillColor=Yellow\n"
      "SetEllipseSpecs Name=GS1:Ellipse1, Center=\"4, 4\", XRadius=1, YRadius=0.5\n"
      "SetSymbolSpecs Name=GS1:Symbol1, Anchor=\"8, 7\"\n"
      "DisplayGraphCommands GraphSheet=GS1, File=gs1.zys\n"
      "ExportGraph Name=GS1, FileName=before.png\n"
      "RemoveObject Name=GS1, Type=GraphSheet\n");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string text = r.File("gs1.zys");
  // Every object under its path with its kind's setting command and its
  // values; the containers before what they hold.
  const char* expected[] = {"Set ", "Name=GS1, Type=GraphSheet",
                            "Name=GS1:Graph1, Type=Graph2D", "Name=GS1:Graph1:Plot1, Type=Plot2D",
                            "Type=Axis2DX", "Type=Axis2DY", "SetLineSpecs ", "LineColor=Green",
                            "End=\"5, 4\"", "SetArrowSpecs ", "SetCommentSpecs ", "SetBoxSpecs ",
                            "FillColor=Yellow", "SetEllipseSpecs ", "XRadius=1", "SetSymbolSpecs ",
                            "Anchor=\"8, 7\"", "Columns2=2", "Title=Levels"};
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  EXPECT_LT(text.find("Name=GS1:Graph1,"), text.find("Name=GS1:Graph1:Plot1,"));

  // Run into a project without GS1 (the data imported again): the same
  // sheet comes back, drawn the same, and writes the same text.
  WriteFile(r.w.start + "/data.zys",
            "Set Name=Data1, Type=DataSheet\nCurrentDS 16=Data1\nImport FileName=xy.csv, NameRow=1, StartRow=2\n");
  WriteFile(r.w.start + "/check.zys",
            "ExportGraph Name=GS1, FileName=after.png\n"
            "DisplayGraphCommands GraphSheet=GS1, File=again.zys\n");
  Outcome again = r.Scripts({"data.zys", "gs1.zys", "check.zys"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(r.File("again.zys"), text);
  QImage before, after;
  ASSERT_TRUE(before.load(QString::fromStdString(r.w.start + "/before.png")));
  ASSERT_TRUE(after.load(QString::fromStdString(r.w.start + "/after.png")));
  EXPECT_TRUE(before == after) << "the sheet made from its text draws otherwise";
  ExpectLineOf(after, {1, 4, 2, 5});
}

TEST(GraphScripts, ASettingCommandReachesADrawingByThePathItsTextGives) {
  ScriptRun r;
  Outcome o = r.Script(std::string(kSheetScript) +
                       "SetLineSpecs Name=GS1:Line1, Start=\"1, 1\", End=\"5, 4\"\n"
                       "SetLineSpecs Name=GS1:Line1, LineColor=Green\n"
                       "Set Name=\"GS1:Graph1:AxisX#1\", Type=Axis2DX, AxisTitle=Hours\n"
                       "DisplayGraphCommands GraphSheet=GS1, File=gs1.zys\n");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string text = r.File("gs1.zys");
  // One line, changed where it is; the graph's own axis titled.
  const size_t line = text.find("SetLineSpecs ");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.find("SetLineSpecs ", line + 1), std::string::npos) << text;
  EXPECT_NE(text.find("LineColor=Green", line), std::string::npos) << text;
  EXPECT_NE(text.find("AxisTitle=Hours"), std::string::npos) << text;

  struct Case {
    const char* statement;
    const char* message;
  } cases[] = {
      {"SetLineSpecs Name=Line1, LineColor=Green", "The object Line1 does not exist."},
      {"SetLineSpecs Name=GS9:Line1, LineColor=Green", "The object GS9:Line1 does not exist."},
      {"Set Name=GS1:Graph9:Plot1, Type=Plot2D", "The object GS1:Graph9:Plot1 does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Outcome bad = r.Script(std::string(kSheetScript) + c.statement + "\n");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
  }
}

namespace {

// The page's fenced blocks: "```zys NAME" and "```csv NAME" give files,
// "```sh" the command lines.
struct Example {
  std::map<std::string, std::string> files;
  std::vector<std::string> commands;
};

Example ReadExample(const std::string& page) {
  Example e;
  std::istringstream in(page);
  std::string line, info, body;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (inside) {
        std::istringstream words(info);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "sh") {
          std::istringstream lines(body);
          for (std::string l; std::getline(lines, l);)
            if (!l.empty()) e.commands.push_back(l);
        } else if (!name.empty()) {
          e.files[name] = body;
        }
        body.clear();
      } else {
        info = line.substr(3);
      }
      inside = !inside;
      continue;
    }
    if (inside) body += line + "\n";
  }
  return e;
}

// One command line of the page: its variable assignments, then "vexo" and
// its arguments, run as the real program.
Outcome RunLine(const World& w, const std::string& line) {
  std::istringstream words(line);
  QStringList env, args;
  std::string word;
  bool program = false;
  while (words >> word) {
    if (!program && word.find('=') != std::string::npos) env << QString::fromStdString(word);
    else if (!program && word == "vexo") program = true;
    else if (program) args << QString::fromStdString(word);
    else return {-3, "", "not a vexo command: " + line};
  }
  return RunVexo(w, args, BinDir() + "/vexo", env);
}

}  // namespace

TEST(GraphScripts, TheBatchPicturesExampleRunsAsWrittenAndDrawsTheCsvLine) {
  const Example e = ReadExample(Slurp(std::string(VEXO_DOCS_DIR) + "/batch-pictures.md"));
  ASSERT_EQ(e.files.size(), 3u);
  ASSERT_EQ(e.commands.size(), 2u);
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  for (const auto& [name, text] : e.files) WriteFile(w.start + "/" + name, text);
  for (const std::string& line : e.commands) {
    Outcome o = RunLine(w, line);
    ASSERT_EQ(o.status, 0) << line << "\n" << o.err;
    EXPECT_EQ(o.err.find("rror"), std::string::npos) << o.err;
  }
  EXPECT_EQ(Slurp(w.start + "/level.svg").substr(0, 5), "<?xml");
  EXPECT_EQ(Slurp(w.start + "/level.pdf").substr(0, 5), "%PDF-");
  QImage png;
  ASSERT_TRUE(png.load(QString::fromStdString(w.start + "/level.png")));
  EXPECT_EQ(png.size(), QSize(1056, 816));
  png.save(QString::fromStdString(std::string(ARTEFACT_DIR) + "/batch-pictures-level.png"));
  // The levels of the page's CSV file.
  ExpectLineOf(png, {2.5, 3.1, 4.8, 4.2, 6.0, 7.4});

  // New measurements, the same template: the picture shows them.
  WriteFile(w.start + "/level.csv", "hour,level\n1,7\n2,1\n3,6\n4,2\n");
  Outcome o = RunLine(w, e.commands.back());
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_TRUE(png.load(QString::fromStdString(w.start + "/level.png")));
  ExpectLineOf(png, {7, 1, 6, 2});
}
