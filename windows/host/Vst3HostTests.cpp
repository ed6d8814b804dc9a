// A small Windows VST3 host of our own, on nothing but the SDK's interface headers: it loads the built
// Sorvel.vst3 module the way a Windows host does and checks what the module publishes and does. Runs
// under wine on the build machine; prints one line per check and "N passed, N failed".
//
//   sorvel_vst3_host <module.vst3> <reference folder>
//
// The reference folder holds what the Linux build of the same source produces for the same input and
// settings (input.f32, expected.f32, state.bin), written by sorvel_windows_reference.

// With INIT_CLASS_IID the interface headers define the interface IDs themselves (one file only).
#define INIT_CLASS_IID
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

// The SDK's FUID implementation (its printf formats trip GCC's checks on Windows' 32-bit long).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#include <pluginterfaces/base/funknown.cpp>
#pragma GCC diagnostic pop

#include "Vst3Identity.h"
#include "HostObjects.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>


using namespace Steinberg;
using namespace sorvel::vst3host;

namespace
{
int passed = 0, failed = 0;

bool check (bool ok, const std::string& what)
{
    std::printf ("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush (stdout);
    (ok ? passed : failed)++;
    return ok;
}

std::string narrow (const Vst::TChar* s)
{
    std::string out;
    for (; *s != 0; ++s)
        out += (char) *s;
    return out;
}

std::vector<char> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::vector<float> readFloats (const std::string& path)
{
    const auto bytes = readFile (path);
    std::vector<float> v (bytes.size() / sizeof (float));
    std::memcpy (v.data(), bytes.data(), v.size() * sizeof (float));
    return v;
}

std::string toString (const TUID id)
{
    char text[40];
    FUID::fromTUID (id).toString (text);
    return text;
}

namespace identity = sorvel::test::vst3;

FUID fuidOf (const identity::Class& c)
{
    return FUID (c.id[0], c.id[1], c.id[2], c.id[3]);
}

/** The plug-in's four parameters: VST3 IDs are JUCE's 31-bit hash of each string ID. */
struct ExpectedParameter { const char* title; const char* stringId; double defaultValue; const char* atZero; const char* atOne; const char* atDefault; };
const ExpectedParameter expectedParameters[] = {
    { "Cutoff", "cutoff", 0.404752, "20 Hz", "20.0 kHz", "1.00 kHz" },
    { "Resonance", "resonance", 0.449438, "5.00", "0.51", "1.00" },
    { "Mix", "wetDry", 1.0, "0%", "100%", "100%" },
    { "Output", "output", 0.5, "-inf dB", "0.0 dB", "-6.0 dB" },
};

Vst::ParamID juceParamId (const char* stringId)
{
    // juce::String::hashCode: hash = 31 * hash + character, over the UTF-32 characters.
    int hash = 0;
    for (const char* c = stringId; *c != 0; ++c)
        hash = (int) (31u * (unsigned) hash + (unsigned) (unsigned char) *c);
    return (Vst::ParamID) (hash & 0x7fffffff);
}

LRESULT CALLBACK windowProc (HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW (h, m, w, l); }

void pumpMessages (int milliseconds)
{
    const auto end = GetTickCount() + (DWORD) milliseconds;
    while (GetTickCount() < end)
    {
        MSG msg;
        while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&msg);
            DispatchMessageW (&msg);
        }
        Sleep (10);
    }
}

/** The plug-in's own state inside the component's stream: JUCE appends a private trailer
    (int64 0, private data, int64 its size, "JUCEPrivateData"). */
std::vector<char> ownState (const std::vector<char>& stream)
{
    const std::string magic = "JUCEPrivateData";
    if (stream.size() < magic.size() + 16 || std::string (stream.end() - (long) magic.size(), stream.end()) != magic)
        return {};
    int64 privateSize = 0;
    std::memcpy (&privateSize, stream.data() + stream.size() - magic.size() - 8, 8);
    const auto own = (int64) stream.size() - (int64) magic.size() - 16 - privateSize;
    return own > 0 ? std::vector<char> (stream.begin(), stream.begin() + own) : std::vector<char>();
}

/** One host's session with the module: what each stage sets up, the later stages use. */
struct Session
{
    using InitFn = bool (PLUGIN_API*)();

    std::string modulePath, referenceFolder;
    HMODULE module = nullptr;
    InitFn initDll = nullptr, exitDll = nullptr;
    GetFactoryProc getFactory = nullptr;
    IPluginFactory* factory = nullptr;
    HostApplication host;
    ComponentHandler handler;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    std::map<std::string, Vst::ParamID> ids;
    MemoryStream saved;

    /** The module loads and exports the three entry points. */
    bool loadModule()
    {
        module = LoadLibraryA (modulePath.c_str());
        check (module != nullptr, "the module loads");
        if (module == nullptr)
            return false;
        initDll = (InitFn) (void*) GetProcAddress (module, "InitDll");
        exitDll = (InitFn) (void*) GetProcAddress (module, "ExitDll");
        getFactory = (GetFactoryProc) (void*) GetProcAddress (module, "GetPluginFactory");
        check (initDll != nullptr && exitDll != nullptr && getFactory != nullptr, "exports GetPluginFactory, InitDll and ExitDll");
        if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
            return false;
        return check (initDll(), "InitDll succeeds");
    }

    /** The factory and every class it publishes, as the build's JUCE publishes them. */
    bool readFactory()
    {
        factory = getFactory();
        if (! check (factory != nullptr, "GetPluginFactory returns a factory"))
            return false;
        PFactoryInfo factoryInfo {};
        factory->getFactoryInfo (&factoryInfo);
        check (std::string (factoryInfo.vendor) == identity::vendor, std::string ("factory vendor \"quillane\" (") + factoryInfo.vendor + ")");
        check (factoryInfo.flags == identity::unicodeFactoryFlags, "factory flags 16 (Unicode): " + std::to_string (factoryInfo.flags));
        check (std::string (factoryInfo.url).find ("quillane") != std::string::npos && std::string (factoryInfo.email).find ('@') != std::string::npos,
               std::string ("factory web address and e-mail: ") + factoryInfo.url + ", " + factoryInfo.email);
        const auto classes = identity::classesPublishedBy (SORVEL_JUCE_VERSION_HEX);
        check (factory->countClasses() == (int32) classes.size(),
               std::to_string (classes.size()) + " classes: " + std::to_string (factory->countClasses()));

        auto* factory2 = queryFrom<IPluginFactory2> (factory);
        check (factory2 != nullptr, "the factory is an IPluginFactory2");
        for (int32 i = 0; factory2 != nullptr && i < (int32) classes.size(); ++i)
        {
            const auto& want = *classes[(size_t) i];
            PClassInfo2 info {};
            factory2->getClassInfo2 (i, &info);
            const std::string label = std::string ("class ") + std::to_string (i) + " (" + info.category + "): ";
            check (std::string (info.category) == want.category, label + "category " + want.category);
            check (FUID::fromTUID (info.cid) == fuidOf (want), label + "class ID " + toString (info.cid));
            check (std::string (info.name) == identity::name && std::string (info.vendor) == identity::vendor
                       && std::string (info.version) == SORVEL_VERSION,
                   label + "name, vendor and version: " + info.name + ", " + info.vendor + ", " + info.version);
            check (std::string (info.subCategories) == want.subCategories, label + "sub-categories " + info.subCategories);
            check (info.cardinality == identity::manyInstances && info.classFlags == 0, label + "cardinality many instances, flags 0");
            check (std::string (info.sdkVersion) == SORVEL_VST3_SDK_VERSION,
                   label + "SDK version " + info.sdkVersion + ", the one of JUCE " SORVEL_JUCE_VERSION " (" SORVEL_VST3_SDK_VERSION ")");
        }
        if (factory2 != nullptr)
            factory2->release();
        return true;
    }

    /** The processor component and its controller, created, initialised and connected. */
    bool connect()
    {
        factory->createInstance (fuidOf (identity::processorClass), Vst::IComponent::iid, (void**) &component);
        check (component != nullptr, "the processor component is created");
        if (component == nullptr)
            return false;
        check (component->initialize (&host) == kResultOk, "the component initialises");
        TUID controllerClass {};
        component->getControllerClassId (controllerClass);
        check (FUID::fromTUID (controllerClass) == fuidOf (identity::controllerClass), "the component names the controller class");
        factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller);
        check (controller != nullptr && controller->initialize (&host) == kResultOk, "the controller is created and initialises");
        if (controller == nullptr)
            return false;
        controller->setComponentHandler (&handler);
        componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        return check (componentPoint != nullptr && controllerPoint != nullptr && componentPoint->connect (controllerPoint) == kResultOk
                          && controllerPoint->connect (componentPoint) == kResultOk,
                      "component and controller connect");
    }

    /** Mono and stereo accepted, every other arrangement refused. */
    bool arrangeBuses()
    {
        processor = queryFrom<Vst::IAudioProcessor> (component);
        check (processor != nullptr, "the component is an IAudioProcessor");
        if (processor == nullptr)
            return false;
        struct Layout { const char* name; Vst::SpeakerArrangement in, out; bool accepted; };
        const Layout layouts[] = {
            { "mono to stereo", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, false },
            { "stereo to mono", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, false },
            { "5.1 to 5.1", Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, false },
            { "mono to mono", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, true },
            { "stereo to stereo", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true },
        };
        for (auto layout : layouts)
        {
            const bool accepted = processor->setBusArrangements (&layout.in, 1, &layout.out, 1) == kResultTrue;
            check (accepted == layout.accepted, std::string (layout.name) + (layout.accepted ? " accepted" : " refused"));
        }
        return true;
    }

    /** The four parameters as a host lists and shows them, and typed text. */
    bool readParameters()
    {
        const int32 count = controller->getParameterCount();
        check (count >= 4, "at least four parameters: " + std::to_string (count));
        for (int32 i = 0; i < 4 && i < count; ++i)
        {
            const auto& expected = expectedParameters[i];
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            ids[expected.stringId] = info.id;
            const std::string label = std::string ("parameter ") + std::to_string (i) + " " + narrow (info.title) + ": ";
            check (narrow (info.title) == expected.title, label + "title " + expected.title);
            check (info.id == juceParamId (expected.stringId), label + "ID " + std::to_string (info.id));
            check ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0 && info.stepCount == 0, label + "automatable and continuous");
            check (std::abs (info.defaultNormalizedValue - expected.defaultValue) < 1.0e-5, label + "default " + std::to_string (info.defaultNormalizedValue));
            Vst::String128 text {};
            controller->getParamStringByValue (info.id, 0.0, text);
            const auto atZero = narrow (text);
            controller->getParamStringByValue (info.id, 1.0, text);
            const auto atOne = narrow (text);
            controller->getParamStringByValue (info.id, info.defaultNormalizedValue, text);
            const auto atDefault = narrow (text);
            check (atZero == expected.atZero && atOne == expected.atOne && atDefault == expected.atDefault,
                   label + "shows " + atZero + " / " + atDefault + " / " + atOne);
        }
        {
            Vst::TChar typed[] = { '2', '.', '5', 'k', 0 };
            Vst::ParamValue value = -1.0;
            controller->getParamValueByString (ids["cutoff"], typed, value);
            Vst::String128 text {};
            controller->getParamStringByValue (ids["cutoff"], value, text);
            check (narrow (text) == "2.50 kHz", "typing 2.5k into the cutoff reads back " + narrow (text));
        }
        return true;
    }

    /** One stereo block through the processor, with the block's parameter changes (at its start). */
    void processStereo (std::vector<float>& left, std::vector<float>& right, std::vector<float>& outLeft,
                        std::vector<float>& outRight, ParameterChanges& changes)
    {
        float* inPointers[2] = { left.data(), right.data() };
        float* outPointers[2] = { outLeft.data(), outRight.data() };
        Vst::AudioBusBuffers inBus {}, outBus {};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inPointers;
        outBus.channelBuffers32 = outPointers;
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = (int32) left.size();
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        processor->process (data);
    }

    /** Audio at 48 kHz against what the Linux build makes of the same input and parameter changes. */
    bool processAudio()
    {
        // 512-sample blocks, with the parameters sent through the parameter queue.
        const auto input = readFloats (referenceFolder + "/input.f32");
        const auto expected = readFloats (referenceFolder + "/expected.f32");
        constexpr int blockSize = 512;
        const int numFrames = (int) input.size() / 2;
        check (numFrames > 0 && expected.size() == input.size(), "reference audio from the Linux build is there");
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        check (processor->setupProcessing (setup) == kResultOk, "setupProcessing at 48 kHz, 512 samples");
        check (component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
                   && component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk,
               "the main input and output buses activate");
        check (component->setActive (true) == kResultOk, "setActive");
        processor->setProcessing (true);

        std::vector<float> output (input.size());
        float maxError = 0.0f;
        int firstDifference = -1;
        bool finite = true;
        for (int start = 0; start + blockSize <= numFrames; start += blockSize)
        {
            std::vector<float> left (input.begin() + start, input.begin() + start + blockSize);
            std::vector<float> right (input.begin() + numFrames + start, input.begin() + numFrames + start + blockSize);
            std::vector<float> outLeft (blockSize), outRight (blockSize);
            ParameterChanges changes;
            const int block = start / blockSize;
            if (block == 0)
                changes.queues = { { ids["cutoff"], 0.5 }, { ids["resonance"], 0.25 }, { ids["wetDry"], 0.75 }, { ids["output"], 0.5 } };
            else if (block == 20)
                changes.queues = { { ids["cutoff"], 0.25 } };
            processStereo (left, right, outLeft, outRight, changes);

            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                {
                    const float out = c == 0 ? outLeft[(size_t) i] : outRight[(size_t) i];
                    const float want = expected[(size_t) (c * numFrames + start + i)];
                    finite = finite && std::isfinite (out);
                    maxError = std::max (maxError, std::abs (out - want));
                    if (firstDifference < 0 && std::abs (out - want) > 1.0e-5f)
                    {
                        firstDifference = start + i;
                        std::printf ("     first difference at frame %d, channel %d: %.9g, Linux %.9g\n", start + i, c, (double) out, (double) want);
                    }
                }
        }
        check (finite, "the output is finite");
        char errorText[64];
        std::snprintf (errorText, sizeof errorText, "%.3g", (double) maxError);
        // The Windows C runtime's sinf and cosf may round differently from glibc's; everything else is the
        // same arithmetic, so the outputs agree to float rounding (a parameter change that did not arrive
        // would differ by far more: the cutoff halves after block 20).
        check (maxError < 1.0e-5f, std::string ("the output matches the Linux build's within float rounding (largest difference ") + errorText + ")");
        return true;
    }

    /** The bypass a host switches (the parameter flagged kIsBypass, which JUCE's wrapper adds): a
        220 Hz tone, switched at two of its peaks, moves no faster than the tone itself, is the tone
        while bypassed once the 15 ms fade is over, and comes back to the filtered tone it was. */
    bool switchBypass()
    {
        bool found = false;
        Vst::ParamID bypassId = 0;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            {
                found = true;
                bypassId = info.id;
            }
        }
        if (! check (found, "a parameter is flagged as the bypass"))
            return true;

        // 22 whole cycles in 4800 samples: the tone repeats exactly, and every switch is at a peak.
        constexpr int blockSize = 480, numBlocks = 40, onAt = 20, offAt = 30, fade = 720, period = 4800;
        std::vector<float> tone (period);
        for (int i = 0; i < period; ++i)
            tone[(size_t) i] = 0.5f * (float) std::cos (6.283185307179586 * 220.0 * i / 48000.0);
        float toneStep = 0.0f;
        for (int i = 1; i < period; ++i)
            toneStep = std::max (toneStep, std::abs (tone[(size_t) i] - tone[(size_t) i - 1]));

        std::vector<float> out;
        for (int block = 0; block < numBlocks; ++block)
        {
            std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
            for (int i = 0; i < blockSize; ++i)
                left[(size_t) i] = right[(size_t) i] = tone[(size_t) ((block * blockSize + i) % period)];
            ParameterChanges changes;
            if (block == onAt || block == offAt)
                changes.queues = { { bypassId, block == onAt ? 1.0 : 0.0 } };
            processStereo (left, right, outLeft, outRight, changes);
            out.insert (out.end(), outRight.begin(), outRight.end());
        }

        float largest = 0.0f, bypassedOff = 0.0f, backOff = 0.0f, filteredOff = 0.0f;
        for (int i = (onAt - 1) * blockSize + 1; i < numBlocks * blockSize; ++i)
            largest = std::max (largest, std::abs (out[(size_t) i] - out[(size_t) i - 1]));
        for (int i = onAt * blockSize + fade; i < offAt * blockSize; ++i)
            bypassedOff = std::max (bypassedOff, std::abs (out[(size_t) i] - tone[(size_t) (i % period)]));
        // Back, against the same samples of the tone two periods before the bypass, long after the
        // filter settled on it.
        for (int i = offAt * blockSize + fade; i < numBlocks * blockSize; ++i)
        {
            backOff = std::max (backOff, std::abs (out[(size_t) i] - out[(size_t) (i - 2 * period)]));
            filteredOff = std::max (filteredOff, std::abs (out[(size_t) i] - tone[(size_t) (i % period)]));
        }
        char figures[160];
        std::snprintf (figures, sizeof figures, "largest step %.4g, the tone's own %.4g", (double) largest, (double) toneStep);
        check (largest <= 1.1f * toneStep, std::string ("the bypass switches without a step (") + figures + ")");
        check (bypassedOff == 0.0f, "bypassed, the output is the tone");
        std::snprintf (figures, sizeof figures, "%.3g from the filtered tone before, %.3g from the tone", (double) backOff, (double) filteredOff);
        check (backOff < 1.0e-4f && filteredOff > 0.05f, std::string ("back from the bypass, the filtered tone again (") + figures + ")");
        return true;
    }

    /** State bytes against the Linux build's, and a restore into a fresh component. */
    bool saveAndRestore()
    {
        check (component->getState (&saved) == kResultOk, "getState");
        const auto reference = readFile (referenceFolder + "/state.bin");
        check (! reference.empty() && ownState (saved.data) == reference,
               "the saved state holds the same bytes as the Linux build's (" + std::to_string (reference.size()) + " bytes)");

        Vst::IComponent* second = nullptr;
        factory->createInstance (fuidOf (identity::processorClass), Vst::IComponent::iid, (void**) &second);
        if (second != nullptr)
        {
            second->initialize (&host);
            MemoryStream restore (saved.data);
            check (second->setState (&restore) == kResultOk, "setState on a fresh component");
            MemoryStream again;
            second->getState (&again);
            check (again.data == saved.data, "the restored component saves the same bytes");
            MemoryStream forController (saved.data);
            // JUCE's controller takes the values from its connected component, then returns what the SDK's
            // base class returns.
            const auto result = controller->setComponentState (&forController);
            check (result == kResultOk || result == kNotImplemented, "the controller takes the component state");
            check (std::abs (controller->getParamNormalized (ids["wetDry"]) - 0.75) < 1.0e-6, "the controller shows the mix its connected component holds");
            second->terminate();
            second->release();
        }
        return true;
    }

    /** The editor attached to a host window. */
    bool openEditor()
    {
        IPlugView* view = controller->createView (Vst::ViewType::kEditor);
        check (view != nullptr, "the controller creates an editor view");
        if (view != nullptr)
        {
            check (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue, "the view supports HWND");
            ViewRect size {};
            view->getSize (&size);
            check (size.getWidth() == 440 && size.getHeight() == 560,
                   "the view is 440 x 560: " + std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight()));
            WNDCLASSW windowClass {};
            windowClass.lpfnWndProc = windowProc;
            windowClass.hInstance = GetModuleHandleW (nullptr);
            windowClass.lpszClassName = L"SorvelTestHost";
            RegisterClassW (&windowClass);
            HWND window = CreateWindowExW (0, L"SorvelTestHost", L"Sorvel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                           size.getWidth() + 20, size.getHeight() + 40, nullptr, nullptr, windowClass.hInstance, nullptr);
            check (window != nullptr, "a host window is created");
            check (view->attached (window, kPlatformTypeHWND) == kResultOk, "the view attaches to the window");
            pumpMessages (1000);
            check (view->removed() == kResultOk, "the view is removed");
            view->release();
            DestroyWindow (window);
            pumpMessages (100);
        }
        return true;
    }

    /** Everything the stages created, released in reverse order; then ExitDll. */
    void close()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            processor->release();
        }
        if (component != nullptr)
            component->setActive (false);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (exitDll != nullptr)
            check (exitDll(), "ExitDll succeeds");
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::printf ("usage: %s <Sorvel.vst3 module> <reference folder>\n", argv[0]);
        return 2;
    }
    Session session;
    session.modulePath = argv[1];
    session.referenceFolder = argv[2];

    // The checks a host makes, stage by stage, each printed PASS or FAIL; a stage that cannot give the
    // later ones what they need ends the run.
    struct Stage { const char* name; bool (Session::*run)(); };
    const Stage stages[] = {
        { "the module and its exports", &Session::loadModule },
        { "the factory and its classes", &Session::readFactory },
        { "the component and the controller", &Session::connect },
        { "bus arrangements", &Session::arrangeBuses },
        { "the parameters", &Session::readParameters },
        { "audio", &Session::processAudio },
        { "the bypass", &Session::switchBypass },
        { "state", &Session::saveAndRestore },
        { "the editor", &Session::openEditor },
    };
    for (const auto& stage : stages)
    {
        std::printf ("== %s\n", stage.name);
        if (! (session.*stage.run)())
        {
            check (false, std::string ("the later stages need ") + stage.name);
            break;
        }
    }
    session.close();

    std::printf ("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
