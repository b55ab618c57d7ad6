#pragma once
// Giving up the single-instance name before the program starts itself again:
// while this process still owns it on the session bus, the new program would
// find "another instance", hand its arguments over and end, and nothing would
// be left running. A NON_UNIQUE application owns no name; nothing is done.
// Thread rules: any thread (the bus connection is thread-safe); blocks for at
// most a few seconds on the bus.

typedef struct _GApplication GApplication;

namespace tavro::shell {

void release_instance_name(GApplication* app);

}  // namespace tavro::shell
