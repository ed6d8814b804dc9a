#pragma once

// The CLAP entry points compiled into the test program, one instance made through them, with the host's
// side played here and the processor behind them in reach: what the tests of the instance and of its
// editor share.

#include "ClapTestHost.h"
#include "HostWindow.h"
#include "PluginProcessor.h"
#include "clap/ClapInstance.h"
#include "clap/JuceThread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

extern "C" const clap_plugin_entry clap_entry;

namespace sorvel::test
{
using sorvel::clap::Instance;
using sorvel::clap::JuceRuntime;

constexpr clap_id cutoff = 1, resonance = 2, output = 4;
using Out = OutputEvents::Event;
constexpr auto beginEvent = (std::uint16_t) CLAP_EVENT_PARAM_GESTURE_BEGIN, valueEvent = (std::uint16_t) CLAP_EVENT_PARAM_VALUE,
               endEvent = (std::uint16_t) CLAP_EVENT_PARAM_GESTURE_END;

struct Session
{
    Session()
    {
        clap_entry.init ("Sorvel.clap");
        factory = static_cast<const clap_plugin_factory*> (clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin (factory, host.get(), "audio.quillane.sorvel");
        plugin->init (plugin);
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    }

    ~Session()
    {
        if (plugin != nullptr)
            plugin->destroy (plugin);
        clap_entry.deinit();
    }

    Instance& instance() { return *static_cast<Instance*> (plugin->plugin_data); }

    enum Gesture { whole, begins, continues, ends };

    /** What the editor's slider attachment does when the user drags a control, on the message thread. */
    void edit (const char* id, float plainValue, Gesture gesture = whole)
    {
        JuceRuntime::call ([&] {
            auto* p = instance().getProcessor()->parameterState.getParameter (id);
            if (gesture == whole || gesture == begins)
                p->beginChangeGesture();
            if (gesture != ends)
                p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
            if (gesture == whole || gesture == ends)
                p->endChangeGesture();
        });
    }

    std::vector<Out> flush (std::size_t room = SIZE_MAX)
    {
        OutputEvents out;
        out.room = room;
        params->flush (plugin, nullptr, out.get());
        return out.events;
    }

    double valueOf (clap_id id)
    {
        double v = 0.0;
        params->get_value (plugin, id, &v);
        return v;
    }

    TestHost host;
    const clap_plugin_factory* factory = nullptr;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
};

/** A block's events as a host's automation sends them, moving every parameter: each to its own point of
    its range for this block, at its own sample of the first 256. `sent` gets the values. */
inline void moveEveryParameter (Session& s, int block, InputEvents& in, std::array<double, 4>* sent = nullptr)
{
    for (clap_id id = 1; id <= 4; ++id)
    {
        clap_param_info info {};
        s.params->get_info (s.plugin, id - 1, &info);
        const double proportion = (double) ((block + (int) id) % 17) / 16.0;
        const double value = info.min_value + proportion * (info.max_value - info.min_value);
        if (sent != nullptr)
            (*sent)[id - 1] = value;
        in.add (paramValue (id, value, (std::uint32_t) (id * 37)));
    }
}

/** The host's audio thread, from construction to stop(): it starts processing and runs blocks of 256
    that move every parameter (moveEveryParameter), flushing after every `flushEvery`-th (0: never) and
    pausing `pause` after each. The instance must be active. */
class AudioThread
{
public:
    AudioThread (Session& s, int flushEvery, std::chrono::microseconds pause = {})
        : thread ([this, &s, flushEvery, pause] {
              s.plugin->start_processing (s.plugin);
              ProcessBuffers buffers (2, 256);
              OutputEvents out;
              for (int block = 0; ! stopping; ++block)
              {
                  InputEvents in;
                  moveEveryParameter (s, block, in, &last);
                  auto call = buffers.process (256, in.get(), out.get());
                  s.plugin->process (s.plugin, &call);
                  if (flushEvery > 0 && block % flushEvery == 0)
                      s.params->flush (s.plugin, in.get(), out.get());
                  out.events.clear();
                  ++blocks;
                  std::this_thread::sleep_for (pause);
              }
              s.plugin->stop_processing (s.plugin);
          })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::array<double, 4> last {}; // the values the last block sent: read them once stopped

private:
    std::atomic<bool> stopping { false };
    std::thread thread; // last: starts once the rest is there
};

/** The instance's editor, opened as a host opens it (made, at the host's scale, embedded in the host's
    window, shown) and closed at the end. */
struct OpenGui
{
    OpenGui (Session& s, const HostWindow& window, double scale = 1.0)
        : session (s), gui (static_cast<const clap_plugin_gui*> (s.plugin->get_extension (s.plugin, CLAP_EXT_GUI)))
    {
        const auto parent = clapWindowOf (window);
        opened = gui != nullptr && gui->create (s.plugin, parent.api, false) && gui->set_scale (s.plugin, scale)
              && gui->set_parent (s.plugin, &parent) && gui->show (s.plugin);
    }

    ~OpenGui() { close(); }

    void close()
    {
        if (std::exchange (opened, false))
            gui->destroy (session.plugin);
    }

    TestHost::Size size() const
    {
        TestHost::Size s { 0, 0 };
        gui->get_size (session.plugin, &s.width, &s.height);
        return s;
    }

    Session& session;
    const clap_plugin_gui* const gui;
    bool opened = false;
};
} // namespace sorvel::test
