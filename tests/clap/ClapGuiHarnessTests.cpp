// The built Sorvel.clap's editor as a CLAP host shows it (clap.gui), through clap_entry: embedded in a
// window of the host's own (X11, or win32 under wine), its size and visibility as the window system
// sees them, at the host's scales, opened and closed again and again.

#include "BareXServer.h"
#include "HostWindow.h"
#include "LoadedClap.h"
#include "window/X11Desktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace sorvel::test;

namespace
{
#if defined(_WIN32)
const char* const ownApi = CLAP_WINDOW_API_WIN32;
#else
const char* const ownApi = CLAP_WINDOW_API_X11;
#endif

struct ClapGuiHarness : testing::Test
{
    const DesktopAtoms atoms;
    HostWindow window; // before the plug-in: outlives its editor
    LoadedClap clap;
    TestHost host;
};

using Size = TestHost::Size;

Size sizeOf (const clap_plugin_gui& gui, const clap_plugin* plugin)
{
    Size size { 0, 0 };
    EXPECT_TRUE (gui.get_size (plugin, &size.width, &size.height));
    return size;
}
} // namespace

// The platform's own window system, embedded: nothing floating, nothing foreign; every call before
// the editor exists, and a second editor on the instance, refused.
TEST_F (ClapGuiHarness, OffersThePlatformsWindowSystemEmbeddedAndOneEditor)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin.plugin->get_extension (plugin.plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    const auto* p = plugin.plugin;

    struct Api { const char* name; bool floating, supported; };
    const Api apis[] = {
        { ownApi, false, true },  { ownApi, true, false },       { CLAP_WINDOW_API_WAYLAND, false, false },
        { CLAP_WINDOW_API_COCOA, false, false }, { std::strcmp (ownApi, CLAP_WINDOW_API_X11) == 0 ? CLAP_WINDOW_API_WIN32 : CLAP_WINDOW_API_X11, false, false },
        { "", false, false },     { nullptr, true, false },
    };
    for (const auto& a : apis)
        EXPECT_EQ (gui->is_api_supported (p, a.name, a.floating), a.supported) << (a.name != nullptr ? a.name : "null") << " floating " << a.floating;
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (p, &preferred, &floating));
    EXPECT_STREQ (preferred, ownApi);
    EXPECT_FALSE (floating);

    // Before there is an editor.
    std::uint32_t width = 7, height = 7;
    EXPECT_FALSE (gui->get_size (p, &width, &height));
    EXPECT_FALSE (gui->adjust_size (p, &width, &height));
    EXPECT_FALSE (gui->set_size (p, 500, 600));
    const auto parent = window.handle();
    EXPECT_FALSE (gui->set_parent (p, &parent));
    EXPECT_FALSE (gui->show (p));
    EXPECT_FALSE (gui->hide (p));
    gui->destroy (p);

    EXPECT_FALSE (gui->create (p, ownApi, true)) << "floating";
    EXPECT_FALSE (gui->create (p, CLAP_WINDOW_API_WAYLAND, false));
    ASSERT_TRUE (gui->create (p, ownApi, false));
    EXPECT_FALSE (gui->create (p, ownApi, false)) << "a second editor on one instance";
    EXPECT_TRUE (gui->can_resize (p));
    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (p, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width * 560, hints.aspect_ratio_height * 440) << "440:560";
    EXPECT_FALSE (gui->set_transient (p, &parent));
    gui->suggest_title (p, "Sorvel on track 1");
    clap_window foreign = parent;
    foreign.api = CLAP_WINDOW_API_COCOA;
    EXPECT_FALSE (gui->set_parent (p, &foreign));
    clap_window none {};
    none.api = ownApi;
    EXPECT_FALSE (gui->set_parent (p, &none));
    EXPECT_FALSE (gui->set_parent (p, nullptr));
    for (double notAScale : { 0.0, -1.0, std::nan (""), std::numeric_limits<double>::infinity(), 1.0e9 })
        EXPECT_FALSE (gui->set_scale (p, notAScale)) << notAScale;
    const double desktop = sorvel::x11::desktopScale();
    EXPECT_EQ (sizeOf (*gui, p), (Size { (std::uint32_t) std::lround (440 * desktop), (std::uint32_t) std::lround (560 * desktop) }))
        << "the host's scale was none of those: the desktop's";
    EXPECT_EQ (host.timersRegistered, 1);
    gui->destroy (p);
    EXPECT_EQ (host.timersUnregistered, 1);
    gui->destroy (p); // once more: nothing left to close
    ASSERT_TRUE (gui->create (p, ownApi, false)) << "the editor again, once the first has gone";
    gui->destroy (p);
    EXPECT_TRUE (host.logged.empty());
    EXPECT_EQ (host.callsOffTheMainThread, 0);
}

// Opened at the host's scale, shown in the host's window, given sizes wider, taller, smaller and larger
// than the editor takes, hidden, shown and closed, again and again: the window system has the
// plug-in's window at each size the host gave, and adjust_size answers the largest size within the
// limits, of the panel's proportions, that fits the size offered.
TEST_F (ClapGuiHarness, TheEditorTakesEverySizeAtEveryScaleAgainAndAgain)
{
    ASSERT_TRUE (window);
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin.plugin->get_extension (plugin.plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    const auto* p = plugin.plugin;
    const auto parent = window.handle();
    long keptWidth = 440; // the panel's, in the editor's pixels: it opens at the width it last had
    for (int round = 0; round < 2; ++round)
        for (double scale : { 1.0, 1.5, 2.0 })
        {
            SCOPED_TRACE ("round " + std::to_string (round) + ", scale " + std::to_string (scale));
            const auto px = [scale] (double editorPixels) { return (std::uint32_t) std::lround (editorPixels * scale); };
            ASSERT_TRUE (gui->create (p, ownApi, false));
            ASSERT_TRUE (gui->set_scale (p, scale));
            const auto opening = sizeOf (*gui, p);
            EXPECT_EQ (opening, (Size { px ((double) keptWidth), px ((double) std::lround ((double) keptWidth * 560.0 / 440.0)) }));
            ASSERT_TRUE (gui->set_parent (p, &parent));
            ASSERT_TRUE (gui->show (p));
            auto child = window.childOnce ([] (const HostWindow::Child& c) { return c.shows; });
            EXPECT_TRUE (child.exists && child.shows) << "the editor shows in the host's window";
            EXPECT_EQ (Size ({ (std::uint32_t) child.width, (std::uint32_t) child.height }), opening);

            const Size offers[] = { { 1500, 700 }, { 300, 900 }, { 100, 100 }, { 4000, 3000 }, { px (660), px (840) }, { px (500), px (1400) } };
            for (const auto& offer : offers)
            {
                SCOPED_TRACE (std::to_string (offer.width) + " x " + std::to_string (offer.height));
                Size fitted = offer;
                ASSERT_TRUE (gui->adjust_size (p, &fitted.width, &fitted.height));
                EXPECT_GE (fitted.width, px (330) - 1);
                EXPECT_LE (fitted.width, px (880) + 1);
                EXPECT_GE (fitted.height, px (420) - 1);
                EXPECT_LE (fitted.height, px (1120) + 1);
                EXPECT_NEAR ((double) fitted.width / fitted.height, 440.0 / 560.0, 0.004) << "the panel's proportions";
                if (offer.width >= px (330) && offer.height >= px (420))
                {
                    EXPECT_TRUE (fitted.width <= offer.width && fitted.height <= offer.height) << "fits the offer";
                    const auto slack = (std::uint32_t) std::ceil (2 * scale);
                    EXPECT_TRUE (fitted.width + slack >= offer.width || fitted.height + slack >= offer.height || fitted.width + 1 >= px (880))
                        << "as large as fits: " << fitted.width << " x " << fitted.height;
                }
                Size again = fitted;
                ASSERT_TRUE (gui->adjust_size (p, &again.width, &again.height));
                EXPECT_EQ (again, fitted) << "a fitted size fits as it is";

                ASSERT_TRUE (gui->set_size (p, offer.width, offer.height));
                EXPECT_EQ (sizeOf (*gui, p), offer) << "the window takes any size the host gives";
                keptWidth = std::lround (fitted.width / scale);
                child = window.childOnce ([&] (const HostWindow::Child& c) { return c.width == (int) offer.width && c.height == (int) offer.height; });
                EXPECT_EQ (Size ({ (std::uint32_t) child.width, (std::uint32_t) child.height }), offer) << "as the window system has it";
            }
            // No size, and more than any display has: a pixel at least, the largest side a display has at most.
            struct Absurd { Size offer, taken; };
            for (const auto& [offer, taken] : { Absurd { { 0, 0 }, { 1, 1 } }, Absurd { { 0xffffffffu, 300 }, { 8192, 300 } } })
            {
                ASSERT_TRUE (gui->set_size (p, offer.width, offer.height));
                EXPECT_EQ (sizeOf (*gui, p), taken) << offer;
                Size fitted = offer;
                ASSERT_TRUE (gui->adjust_size (p, &fitted.width, &fitted.height));
                EXPECT_TRUE (fitted.width >= px (330) - 1 && fitted.height >= px (420) - 1) << offer << " fits to " << fitted;
                keptWidth = std::lround (fitted.width / scale); // the panel at its smallest, either way
            }
            ASSERT_TRUE (gui->hide (p));
            EXPECT_FALSE (window.childOnce ([] (const HostWindow::Child& c) { return ! c.shows; }).shows) << "hidden";
            ASSERT_TRUE (gui->show (p));
            EXPECT_TRUE (window.childOnce ([] (const HostWindow::Child& c) { return c.shows; }).shows) << "shown again";
#if defined(_WIN32)
            EXPECT_EQ (window.childModule(), clap.library) << "JUCE's window class is the plug-in DLL's";
#endif
            gui->destroy (p);
            EXPECT_FALSE (window.childOnce ([] (const HostWindow::Child& c) { return ! c.exists; }).exists) << "closed";
        }
    EXPECT_EQ (host.timersRegistered, host.timersUnregistered);
    EXPECT_TRUE (host.logged.empty());
}
