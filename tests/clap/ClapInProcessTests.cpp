// The in-process tests of the CLAP entry points, compiled as one translation unit: JUCE's headers,
// which take most of each file's seconds to compile, are read once for both.

#include "ClapInstanceTests.cpp" // the instance: the editor's edits, real time, threads, the fuzzer's corpus
#include "ClapGuiTests.cpp"      // its editor, through clap.gui
