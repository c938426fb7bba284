// The viewer's entry point. The view state is large (a topic may hold 500
// lines of 32,767 bytes) and lives in static storage, touched only as far
// as a topic fills it.
#include "help/startup.h"

namespace {
constinit help::ViewState view_state;
}

int main(int argc, char** argv) { return help::RunViewer(view_state, argc, argv); }
