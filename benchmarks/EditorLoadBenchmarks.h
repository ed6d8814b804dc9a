#pragma once

/** --editor-load [seconds [case]]: the editor in a real window at 440 and 880 px while the node is dragged, while
    the host automates cutoff and resonance (60 events per second each) and at rest; prints the CPU time
    per second of wall time, paints per second, the area repainted and the drawing time (the message
    thread's CPU time) per paint. Needs an X server. A case (drag/880, automation/440, idle/880...) runs
    that one alone. */
int runEditorLoadBenchmark (double secondsPerCase, const char* onlyCase);
