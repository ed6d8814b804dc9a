#pragma once

// A host's audio thread for the harness's cases that process while something else goes on.

#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace sorvel::test
{
/** A host's audio thread: processes noise blocks until stopped, noting whether every output sample was
    clean. */
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, int blockSize, int seed, std::chrono::microseconds pause = {})
        : thread ([this, &p, blockSize, seed, pause] {
              juce::Random random (seed);
              juce::AudioBuffer<float> buffer (2, blockSize);
              juce::MidiBuffer midi;
              while (! stopping)
              {
                  fillWithNoise (buffer, random);
                  p.processBlock (buffer, midi);
                  if (! clean (buffer))
                      allClean = false;
                  std::this_thread::sleep_for (pause);
              }
          })
    {
    }

    ~AudioThread() { stop(); }

    /** Stops and joins; true when every block came out clean. */
    bool stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        return allClean;
    }

private:
    std::atomic<bool> stopping { false }, allClean { true };
    std::thread thread;
};
} // namespace sorvel::test
