#pragma once

#include "clap/AudioLayouts.h"

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <memory>

class LowPassAudioProcessor;
namespace sorvel::wrappers
{
class HostParameters;
}

namespace sorvel::clap
{
class EditorEdits;
class Gui;

/** One CLAP plug-in instance: the processor behind the host's calls. The C entry points
    (ClapEntry.cpp) check nothing but the handle; everything the host hands over is read here.
    Main-thread calls may come before init() or in any order: until init() has succeeded they
    answer as a plug-in with nothing to report. JUCE stays behind this header (the entry points
    compile without it). */
class Instance
{
public:
    /** functions: the entry points (and descriptor) the host calls this instance through. */
    Instance (const clap_host* host, const clap_plugin& functions);
    ~Instance();

    const clap_plugin* plugin() const noexcept { return &clapPlugin; }

    // clap_plugin, main thread unless said otherwise
    bool init();
    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;    // audio thread
    void stopProcessing() noexcept;     // audio thread
    void reset() noexcept;              // audio thread
    clap_process_status process (const clap_process*) noexcept; // audio thread

    // params
    bool parameterInfo (std::uint32_t index, clap_param_info*) const noexcept;
    bool parameterValue (clap_id, double* value) const noexcept;
    bool valueToText (clap_id, double value, char* text, std::uint32_t capacity) const;
    bool textToValue (clap_id, const char* text, double* value) const;
    void flush (const clap_input_events*, const clap_output_events*) noexcept; // audio or main thread

    // state
    bool save (const clap_ostream*);
    bool load (const clap_istream*);

    // audio-ports and audio-ports-config
    bool portInfo (std::uint32_t index, bool isInput, clap_audio_port_info*) const noexcept;
    bool layoutInfo (std::uint32_t index, clap_audio_ports_config*) const noexcept;
    bool selectLayout (clap_id) noexcept;

    std::uint32_t tailSamples() const noexcept;

    /** The editor (gui), for a main-thread call of that name; nothing before init(). */
    Gui* gui (const char* call) const noexcept;
    void onMainThread();
    void onTimer (clap_id);

    /** For the tests, which look behind the entry points. */
    LowPassAudioProcessor* getProcessor() noexcept;
    wrappers::HostParameters* getParameters() noexcept;
    EditorEdits* getEdits() noexcept;

    /** Samples processed in one piece at most: the processor is prepared for this, and inputs are
        copied out before outputs are written, in pieces this long. */
    static constexpr std::uint32_t piece = 1024;

private:
    void expectMainThread (const char* call) const noexcept;
    void applyEvent (const clap_event_header*) noexcept;
    void applyAll (const clap_input_events*) noexcept;
    bool findBuffers (const clap_process&, std::array<const float*, 2>& in, std::array<float*, 2>& out) const noexcept;
    void processRange (const std::array<const float*, 2>& in, const std::array<float*, 2>& out, std::uint32_t from,
                       std::uint32_t length) noexcept;
    static void requestFlush (void* instance);

    clap_plugin clapPlugin {};
    const clap_host* const host;
    const clap_host_params* hostParams = nullptr;
    const clap_host_log* hostLog = nullptr;
    const clap_host_thread_check* hostThreadCheck = nullptr;

    /** JUCE's runtime, the processor, its seam to the host, the editor's edits and the editor: made by
        init(). */
    struct Juce;
    std::unique_ptr<Juce> juce;

    const AudioLayout* layout = &audioLayouts[0];
    double sampleRate = 0.0;
    bool active = false;
    std::atomic<bool> processing { false };

    /** The inputs of a piece, copied out before the outputs (which may share their buffers) are written. */
    std::array<std::array<float, piece>, 2> inputCopy {};
};
} // namespace sorvel::clap
