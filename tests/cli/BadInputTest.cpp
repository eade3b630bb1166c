// Every mistake a person can make on modhost's command line: one sentence on stderr that names
// what is wrong and what to do, a non-zero exit code, nothing on stdout, and no file left
// behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "host/modhost/ChooseCommand.h"
#include "host/modhost/DemoCommand.h"
#include "host/modhost/ExitCode.h"
#include "host/modhost/InfoCommand.h"
#include "host/modhost/PlotCommand.h"
#include "host/modhost/Program.h"
#include "host/modhost/RenderCommand.h"

namespace {

using clitest::Command;

struct BadInput {
    const char* name;
    Command command;
    // "$R" and "$Z" stand for the rescaler and float-to-list libraries, "$T/" for the scratch
    // folder holding the fixture files below.
    std::vector<std::string> arguments;
    int code;
    const char* fragment; // part of the sentence on stderr
    const char* input = "";
};

int modhost(std::span<const std::string> arguments, const host::CommandIo& io) {
    return host::runModhost(arguments, io, "test");
}

constexpr int kUsage = host::kExitUsage;
constexpr int kFailure = host::kExitFailure;

const std::string kLongList = [] {
    std::string text;
    while (text.size() < 1000) text += "x,";
    return text.substr(0, 1000);
}();

const BadInput kBadInputs[] = {
    // The program: subcommands and help.
    {"UnknownSubcommand", &modhost, {"rendr"}, kUsage, "there is no subcommand 'rendr'; did you mean 'render'?"},
    {"HelpForUnknownSubcommand", &modhost, {"help", "bogus"}, kUsage,
     "there is no subcommand 'bogus'; run 'modhost help' for the list"},
    {"HelpForTwo", &modhost, {"help", "info", "plot"}, kUsage, "help takes one subcommand"},

    // Libraries.
    {"InfoWithoutLibrary", &host::runInfoCommand, {}, kUsage, "info needs a LIBRARY"},
    {"MissingLibrary", &host::runInfoCommand, {"$T/nowhere.so"}, kFailure, "nowhere.so': no such file"},
    {"FolderAsLibrary", &host::runInfoCommand, {"$T/"}, kFailure, "it is a folder"},
    {"TextFileAsLibrary", &host::runInfoCommand, {"$T/notes.txt"}, kFailure, "not a loadable library"},
    {"MisspelledOption", &host::runInfoCommand, {"$R", "--jsn"}, kUsage, "info has no option '--jsn'; did you mean '--json'?"},
    {"UnknownOption", &host::runInfoCommand, {"$R", "--colour"}, kUsage, "run 'modhost info --help' for the options"},
    {"ExtraArgument", &host::runInfoCommand, {"$R", "$Z"}, kUsage, "info does not know what to do with"},
    {"OptionWithoutValue", &host::runRenderCommand, {"$R", "--out"}, kUsage, "option '--out' needs a value; write --out FILE"},
    {"FlagWithValue", &host::runInfoCommand, {"$R", "--json=yes"}, kUsage, "option '--json' takes no value"},
    {"OptionTwice", &host::runRenderCommand, {"$R", "--rate", "1", "--rate", "2"}, kUsage, "'--rate' is given twice"},
#ifdef FIXTURE_MISSING_MAKE_MODULE_LIBRARY
    {"NotAModuleLibrary", &host::runInfoCommand, {FIXTURE_MISSING_MAKE_MODULE_LIBRARY}, kFailure,
     "not a module library (no export 'makeModule')"},
#endif
#ifdef FIXTURE_MISSING_DEPENDENCY_LIBRARY
    {"MissingDependency", &host::runInfoCommand, {FIXTURE_MISSING_DEPENDENCY_LIBRARY}, kFailure,
#ifdef _WIN32
     "missing_dependency.dll': it needs the library 'absent_helper.dll', which cannot be found (Windows error 126"},
#else
     "missing_dependency.so': it needs the library 'absent_helper.so', which cannot be found; install it, or add "
     "the folder that holds it to LD_LIBRARY_PATH"},
#endif
#endif
#ifdef FIXTURE_WRONG_MAGIC_LIBRARY
    {"BrokenHandle", &host::runInfoCommand, {FIXTURE_WRONG_MAGIC_LIBRARY}, kFailure,
     "lacks the magic word of its audio-side object; the library is broken"},
#endif
#ifdef FIXTURE_ENDLESS_PINS_LIBRARY
    {"EndlessPins", &host::runRenderCommand, {FIXTURE_ENDLESS_PINS_LIBRARY}, kFailure, "pin description never ends"},
#endif
    {"DemoWrongFolder", &host::runDemoCommand, {"$T/nowhere"}, kFailure, "no such file"},
    {"DemoTwoFolders", &host::runDemoCommand, {"a", "b"}, kUsage, "demo does not know what to do with 'b'"},

    // Input files that are not audio.
    {"MissingInputFile", &host::runRenderCommand, {"$R", "--in", "$T/gone.raw"}, kFailure, "gone.raw': no such file"},
    {"RawNotWholeFloats", &host::runRenderCommand, {"$R", "--in", "$T/short.raw"}, kFailure,
     "its 5 bytes are not a whole number of 32-bit floats"},
    {"CsvOfWords", &host::runRenderCommand, {"$R", "--in", "$T/words.csv"}, kFailure,
     "line 2 ends in \"plain words\", which is not a number"},
    {"EmptyCsv", &host::runRenderCommand, {"$R", "--in", "$T/empty.csv"}, kFailure, "it holds no samples"},
    {"FolderAsInput", &host::runRenderCommand, {"$R", "--in", "$T/", "--in-format", "raw"}, kFailure, "it is a folder"},
    {"TextAsWav", &host::runRenderCommand, {"$R", "--in", "$T/junk.wav"}, kFailure, "as audio: libsndfile says"},
    // modhost.exe's libsndfile has no codecs for these, so neither build reads them.
    {"Flac", &host::runRenderCommand, {"$R", "--in", "$T/tone.flac"}, kFailure,
     "tone.flac' as audio: it is a FLAC file, which modhost reads on neither of its builds; convert it to WAV"},
    {"Ogg", &host::runRenderCommand, {"$R", "--in", "$T/tone.ogg"}, kFailure,
     "tone.ogg' as audio: it is an Ogg file, which modhost reads on neither of its builds; convert it to WAV"},
    {"Mp3WithTag", &host::runRenderCommand, {"$R", "--in", "$T/tagged.mp3"}, kFailure,
     "tagged.mp3' as audio: it is an MP3 file, which modhost reads on neither of its builds; convert it to WAV"},
    {"Mp3Frames", &host::runRenderCommand, {"$R", "--in", "$T/frames.mp3"}, kFailure,
     "frames.mp3' as audio: it is an MP3 file, which modhost reads on neither of its builds; convert it to WAV"},
    {"UnknownInputFormat", &host::runRenderCommand, {"$R", "--in", "$T/short.raw", "--in-format", "mp3"}, kUsage,
     "--in-format \"mp3\" is not a format modhost knows"},
    {"ChannelOfMonoFile", &host::runRenderCommand, {"$R", "--in", "$T/one.raw", "--channel", "2"}, kUsage,
     "there is no channel 2"},

    // Pins and values.
    {"UnknownPin", &host::runRenderCommand, {"$R", "--set", "Low=3"}, kUsage,
     "\"Vintu Rescaler\" has no pin \"Low\"; its pins are \"Input\", \"Low in\", \"High in\", \"Low out\", "
     "\"High out\", \"Output\""},
    {"FloatDoesNotParse", &host::runRenderCommand, {"$R", "--set", "Low in=abc"}, kUsage,
     "\"abc\" is not a number, but pin 1 \"Low in\" takes a 32-bit float"},
    {"FloatBeyondRange", &host::runRenderCommand, {"$R", "--set", "Low in=1e39"}, kUsage,
     "\"1e39\" is beyond the 32-bit float range (its largest is 3.4028235e+38)"},
    {"FloatUnderflows", &host::runRenderCommand, {"$R", "--set", "Low in=1e-50"}, kUsage,
     "\"1e-50\" is too close to 0 for a 32-bit float"},
    {"NoEquals", &host::runRenderCommand, {"$R", "--set", "Low in"}, kUsage,
     "--set \"Low in\" has no '='; write it as --set \"Low in=VALUE\""},
    {"SetAnOutput", &host::runRenderCommand, {"$R", "--set", "Output=1"}, kUsage, "pin 5 \"Output\" is an output"},
    {"SetTheDrivenInput", &host::runRenderCommand, {"$R", "--set", "Input=1"}, kUsage,
     "pin 0 \"Input\" takes the signal"},
    {"UnreadableTime", &host::runRenderCommand, {"$R", "--set", "Low in=1@soon"}, kUsage,
     "the time \"soon\" in --set \"Low in=1@soon\" cannot be read"},
    {"ListItemUnknown", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "Rounding Mode=Sideways", "1"}, kUsage,
     "\"Sideways\" is not an item of pin 5 \"Rounding Mode\"; give one of its items \"Truncate\"=0"},
    {"ListValueBeyond16Bits", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "Choose by =40000", "1"}, kUsage,
     "\"40000\" is not an item of pin 6 \"Choose by \"; give one of its items \"Value\"=0, \"Index\"=1"},
    {"ListValueNotAnItem", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "Rounding Mode=3", "1"}, kUsage,
     "\"3\" is not an item of pin 5 \"Rounding Mode\"; give one of its items \"Truncate\"=0, \"Round Off\"=1, "
     "\"Round Up\"=2, by text or by value"},
    {"BooleanDoesNotParse", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "Update=maybe", "1"}, kUsage,
     "\"maybe\" is not a truth value, but pin 8 \"Update\" is a boolean"},
    {"IntegerDoesNotParse", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "GUI 2 DSP - In=2.5", "1"}, kUsage,
     "\"2.5\" is not a whole number, but pin 2 \"GUI 2 DSP - In\" takes a 32-bit integer"},
    {"TimedSetOutsideRender", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "Update=1@2s", "1"}, kUsage,
     "only render changes pins over time"},
    {"SetTheChoiceInput", &host::runChooseCommand, {"$Z", "--list", "a,b", "--set", "Float=2", "1"}, kUsage,
     "pin 3 \"Float\" takes the floats to choose from"},

    // Lists and floats for choose.
    {"ChooseWithoutList", &host::runChooseCommand, {"$Z", "1"}, kUsage, "choose needs --list TEXT"},
    {"ListTooLong", &host::runChooseCommand, {"$Z", "--list", kLongList, "1"}, kUsage,
     "the list text is 1000 characters long, but the module reads at most 999"},
    {"ListTooLongForRender", &host::runRenderCommand, {"$Z", "--list", kLongList}, kUsage, "reads at most 999"},
    {"ListNotUtf8", &host::runChooseCommand, {"$Z", "--list", "a,\xff", "1"}, kUsage, "the list text is not valid UTF-8"},
    {"FloatArgumentDoesNotParse", &host::runChooseCommand, {"$Z", "--list", "a,b", "two"}, kUsage,
     "\"two\" is not a number; give floats such as 2.5"},
    {"FloatLineDoesNotParse", &host::runChooseCommand, {"$Z", "--list", "a,b", "--no-header"}, kUsage,
     "\"zwei\" is not a number on line 3 of the input", "1\n\nzwei\n"},
    {"FloatArgumentBeyondRange", &host::runChooseCommand, {"$Z", "--list", "a,b", "1e40"}, kUsage,
     "\"1e40\" is beyond the 32-bit float range"},
    {"ChooseOnAudioModule", &host::runChooseCommand, {"$R", "--list", "a,b", "1"}, kUsage,
     "\"Vintu Rescaler\" has no float input and list output"},
    {"ListOnAudioModule", &host::runRenderCommand, {"$R", "--list", "a,b"}, kUsage,
     "has no list output to wire a list to; leave out --list"},

    // Render options.
    {"InAndSignal", &host::runRenderCommand, {"$R", "--in", "$T/one.raw", "--signal", "sine"}, kUsage,
     "give either --in FILE or --signal NAME, not both"},
    {"UnknownSignal", &host::runRenderCommand, {"$R", "--signal", "triangle"}, kUsage,
     "--signal \"triangle\" is not a signal modhost makes; use one of sine, ramp"},
    {"ZeroBlock", &host::runRenderCommand, {"$R", "--block", "0"}, kUsage, "--block \"0\" is not a whole number from 1"},
    {"TwoUntimedBlocks", &host::runRenderCommand, {"$R", "--block", "64", "--block", "32"}, kUsage,
     "--block is given twice without a time"},
    {"NegativeRate", &host::runRenderCommand, {"$R", "--rate", "-1"}, kUsage, "--rate \"-1\" is not a number above 0"},
    {"SecondsNotANumber", &host::runRenderCommand, {"$R", "--seconds", "long"}, kUsage, "--seconds \"long\" is not a number"},
    {"TooLong", &host::runRenderCommand, {"$R", "--seconds", "1e6"}, kUsage, "give a shorter --seconds"},
    {"RangeWithoutColon", &host::runRenderCommand, {"$R", "--range", "5"}, kUsage, "is not two numbers LOW:HIGH"},
    {"FreqWithFile", &host::runRenderCommand, {"$R", "--in", "$T/one.raw", "--freq", "100"}, kUsage,
     "--freq shapes a generated signal, but --in reads a file"},
    {"ChannelWithoutFile", &host::runRenderCommand, {"$R", "--channel", "2"}, kUsage, "--channel applies to --in FILE"},
    {"FormatWithoutOut", &host::runRenderCommand, {"$R", "--format", "csv"}, kUsage, "--format applies to --out FILE"},
    {"TableFromAPipe", &host::runRenderCommand, {"$R", "--in", "-"}, kUsage, "give --seconds or --out", "1\n2\n"},
    {"EmptyPipe", &host::runRenderCommand, {"$R", "--in", "-", "--in-format", "raw", "--out", "-", "--format", "raw"},
     kFailure, "cannot read standard input as audio: it holds no samples"},

    // Output paths that cannot be written.
    {"UnknownOutputEnding", &host::runRenderCommand, {"$R", "--out", "$T/out.mp3"}, kUsage,
     "cannot tell which format to write to"},
    {"OutputFolderMissing", &host::runRenderCommand, {"$R", "--out", "$T/no/such/out.csv"}, kFailure,
     "does not exist; write into an existing folder"},
    {"OutputInsideAFile", &host::runRenderCommand, {"$R", "--out", "$T/notes.txt/out.csv"}, kFailure,
     "is a file, not a folder"},
    {"OutputIsAFolder", &host::runRenderCommand, {"$R", "--out", "$T/", "--format", "csv"}, kFailure,
     "it is a folder; give a file name inside it"},
    {"OutputReadOnly", &host::runRenderCommand, {"$R", "--out", "$T/locked.csv"}, kFailure,
     "locked.csv': the file is read-only; make it writable or give another file name"},
    {"PlotReadOnly", &host::runPlotCommand, {"$R", "--out", "$T/locked.csv"}, kFailure, "the file is read-only"},
    {"PlotWithoutOut", &host::runPlotCommand, {"$Z"}, kUsage, "plot needs --out FILE.svg"},
    {"PlotFolderMissing", &host::runPlotCommand, {"$R", "--out", "$T/no/such/plot.svg"}, kFailure, "does not exist"},
    {"PlotOnePoint", &host::runPlotCommand, {"$R", "--out", "$T/p.svg", "--points", "1"}, kUsage,
     "--points \"1\" is not a whole number from 2"},
    {"PlotRangeBackwards", &host::runPlotCommand, {"$R", "--out", "$T/p.svg", "--range", "3:1"}, kUsage,
     "with LOW below HIGH"},
};

class BadCommandLine : public ::testing::TestWithParam<BadInput> {
protected:
    void SetUp() override {
        scratch.write("notes.txt", "not a library, not audio\n");
        scratch.write("short.raw", "12345");
        scratch.write("one.raw", std::string(4, '\0'));
        scratch.write("words.csv", "header\nplain words\n");
        scratch.write("empty.csv", "value\n");
        scratch.write("junk.wav", "RIFF? no, just text\n");
        scratch.write("tone.flac", std::string("fLaC\0\0\0\x22", 8) + std::string(34, '\0'));
        scratch.write("tone.ogg", std::string("OggS\0\x02", 6) + std::string(22, '\0'));
        scratch.write("tagged.mp3", std::string("ID3\x04\0\0", 6) + std::string(16, '\0'));
        scratch.write("frames.mp3", std::string("\xff\xfb\x90\x64", 4) + std::string(413, '\0'));
        scratch.write("locked.csv", "kept\n");
        std::filesystem::permissions(clitest::pathFromUtf8(scratch.path("locked.csv")),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        fixtures = scratch.names();
    }
    // Windows removes no read-only file.
    void TearDown() override {
        EXPECT_EQ(scratch.read("locked.csv"), "kept\n");
        std::filesystem::permissions(clitest::pathFromUtf8(scratch.path("locked.csv")), std::filesystem::perms::owner_all);
    }

    std::vector<std::string> expand(const std::vector<std::string>& arguments) const {
        std::vector<std::string> expanded;
        for (const std::string& argument : arguments) {
            if (argument == "$R") expanded.push_back(RESCALER_LIBRARY);
            else if (argument == "$Z") expanded.push_back(FLOAT_TO_LIST_LIBRARY);
            else if (argument.rfind("$T/", 0) == 0) expanded.push_back(scratch.path(argument.substr(3)));
            else expanded.push_back(argument);
        }
        return expanded;
    }

    clitest::ScratchFolder scratch;
    std::vector<std::string> fixtures;
};

TEST_P(BadCommandLine, SaysWhatIsWrongInOneSentenceAndFails) {
    const BadInput& c = GetParam();
    const clitest::CommandResult result = clitest::run(c.command, expand(c.arguments), c.input);
    EXPECT_EQ(result.code, c.code);
    EXPECT_NE(result.err.find(c.fragment), std::string::npos) << "stderr: " << result.err;
    // One line, "modhost: " and a sentence that ends without a full stop.
    EXPECT_EQ(result.err.rfind("modhost: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // choose may have printed the rows before a bad line; nothing else prints anything.
    if (std::string(c.input).empty()) {
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(scratch.names(), fixtures) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Modhost, BadCommandLine, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
