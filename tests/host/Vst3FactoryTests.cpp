// The built VST3 module's factory, read as a host reads it before it creates anything: through the
// module's own entry points and the SDK's interface headers, with no JUCE in between. Takes the
// bundle from SORVEL_VST3_BUNDLE in the environment when set (the package checks), else the build's.

// With INIT_CLASS_IID the interface headers define the interface IDs themselves (one file only).
#define INIT_CLASS_IID
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/funknown.cpp>

#include "Vst3Identity.h"

#include <gtest/gtest.h>

#if ! defined(__linux__)
    #error "reads the Linux module through dlopen; windows/host checks the Windows module's factory"
#endif
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
namespace identity = sorvel::test::vst3;

namespace
{
std::filesystem::path bundle()
{
    const char* installed = std::getenv ("SORVEL_VST3_BUNDLE");
    return installed != nullptr && *installed != 0 ? installed : SORVEL_VST3_BUNDLE;
}

/** The module of the bundle, entered as a Linux host enters it (ModuleEntry before the factory,
    ModuleExit after). */
class Module
{
public:
    Module()
    {
        std::error_code noBundle;
        for (const auto& folder : std::filesystem::directory_iterator (bundle() / "Contents", noBundle))
            if (folder.path().filename().string().find ("-linux") != std::string::npos)
                handle = dlopen ((folder.path() / (bundle().stem().string() + ".so")).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        auto* getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));
        entered = entry != nullptr && exit != nullptr && entry (handle);
        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    bool (*exit)() = nullptr;
    IPluginFactory* factory = nullptr;
};

std::string cidText (const TUID cid)
{
    char text[40] {};
    FUID::fromTUID (cid).toString (text);
    return text;
}

std::string cidText (const std::uint32_t (&id)[4])
{
    char text[40] {};
    FUID (id[0], id[1], id[2], id[3]).toString (text);
    return text;
}

/** Every value of one key in a JSON text, in order (JUCE writes moduleinfo.json as JSON5, with
    trailing commas, so a strict parser would refuse it). */
std::vector<std::string> valuesOf (const std::string& json, const std::string& key)
{
    std::vector<std::string> values;
    const std::regex pattern ("\"" + key + "\"\\s*:\\s*\"([^\"]*)\"");
    for (auto it = std::sregex_iterator (json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back ((*it)[1]);
    return values;
}
} // namespace

TEST (Vst3Factory, PublishesTheMakerAndEveryClassWithItsSdk)
{
    Module module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered) << "ModuleEntry and ModuleExit are exported and entry succeeds";
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, identity::vendor);
    EXPECT_STREQ (info.url, SORVEL_WEBSITE);
    EXPECT_STREQ (info.email, SORVEL_EMAIL) << "VST3's factory e-mail is a plain address";
    EXPECT_EQ (info.flags, identity::unicodeFactoryFlags);

    FUnknownPtr<IPluginFactory2> factory2 (module.factory);
    ASSERT_TRUE (factory2);
    const auto expected = identity::classesPublishedBy (SORVEL_JUCE_VERSION_HEX);
    ASSERT_EQ (module.factory->countClasses(), (int32) expected.size());
    for (int32 i = 0; i < (int32) expected.size(); ++i)
    {
        const auto& want = *expected[(size_t) i];
        PClassInfo2 c {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), kResultOk);
        EXPECT_STREQ (c.category, want.category) << i;
        EXPECT_EQ (cidText (c.cid), cidText (want.id)) << want.category;
        EXPECT_STREQ (c.name, identity::name) << want.category;
        EXPECT_STREQ (c.vendor, identity::vendor) << want.category;
        EXPECT_STREQ (c.version, SORVEL_VERSION) << want.category;
        EXPECT_STREQ (c.subCategories, want.subCategories) << want.category;
        EXPECT_EQ (c.cardinality, identity::manyInstances) << want.category;
        EXPECT_EQ (c.classFlags, 0u) << want.category;
        EXPECT_STREQ (c.sdkVersion, SORVEL_VST3_SDK_VERSION) << want.category << ": the SDK of JUCE " << SORVEL_JUCE_VERSION;
    }
}

// The bundle's moduleinfo.json (JUCE 7.0.6 and later) must say what the module says.
TEST (Vst3Factory, ModuleInfoSaysWhatTheFactorySays)
{
    const auto file = bundle() / "Contents" / "Resources" / "moduleinfo.json";
    if (! identity::writesModuleInfo (SORVEL_JUCE_VERSION_HEX))
    {
        EXPECT_FALSE (std::filesystem::exists (file)) << "JUCE " << SORVEL_JUCE_VERSION << " writes no moduleinfo.json";
        return;
    }
    std::ifstream in (file);
    ASSERT_TRUE (in) << file;
    std::stringstream text;
    text << in.rdbuf();
    const auto json = text.str();

    std::vector<std::string> cids, sdks;
    for (const auto* c : identity::classesPublishedBy (SORVEL_JUCE_VERSION_HEX))
    {
        cids.push_back (cidText (c->id));
        sdks.push_back (SORVEL_VST3_SDK_VERSION);
    }
    EXPECT_EQ (valuesOf (json, "CID"), cids);
    EXPECT_EQ (valuesOf (json, "SDKVersion"), sdks);
    EXPECT_EQ (valuesOf (json, "Version"), std::vector<std::string> (cids.size() + 1, SORVEL_VERSION));
    EXPECT_EQ (valuesOf (json, "E-Mail"), std::vector<std::string> { SORVEL_EMAIL });
}
