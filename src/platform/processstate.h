#pragma once

namespace platform {

// The process-wide state of this layer, each piece put back by a reset registered in the file
// that keeps it, so that a new static comes with its reset in the same place. Only tests run
// more than one window life in a process; they put everything back before each test.
class ProcessState {
public:
    using Reset = void (*)();

    // Declared at namespace scope beside the state that RESET puts back as a fresh process has
    // it. A file the linker left out keeps no state, so it needs no reset either.
    class Registration {
    public:
        explicit Registration(Reset reset);
    };

    // Runs every registered reset, in no particular order.
    static void reset();
};

} // namespace platform
