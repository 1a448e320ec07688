#pragma once

#include <functional>

// While it exists, every connection the process opens to a file gets an
// authorizer that refuses the statements the predicate picks (arguments as
// SQLite hands them to an authorizer: action code, then its first two
// details, either may be null). Lets a test make one particular statement fail on a file that opens
// normally, whoever runs as.
class EngineRefusal {
public:
    using Predicate = std::function<bool(int action, const char* first, const char* second)>;

    explicit EngineRefusal(Predicate refuse);
    ~EngineRefusal();
    EngineRefusal(const EngineRefusal&) = delete;
    EngineRefusal& operator=(const EngineRefusal&) = delete;
};
