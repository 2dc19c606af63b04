#pragma once

#include <optional>
#include <string>
#include <utility>

// How a step of the batch converter ends a run early: it returns the reason, and every caller
// checks and passes it up to main, which prints it and exits with its code. No step throws.
namespace quenlo::cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsageError = 2 };

// A failure that ends the run: the exit code and a one-line reason (printed after "quenlo-vcf: ").
struct Stop {
    ExitCode code;
    std::string reason;
};

// A mistake on the command line, which main follows with a pointer to --help.
inline Stop usage(std::string reason) {
    return {kUsageError, std::move(reason)};
}

inline Stop failed(std::string reason) {
    return {kFailure, std::move(reason)};
}

// Nothing when the step worked, else why the run ends.
using Outcome = std::optional<Stop>;

// What a step made, or why the run ends.
template <typename T>
class [[nodiscard]] Result {
  public:
    // Both implicit, so that a step returns either as it is.
    Result(T value) : value_(std::move(value)) {}
    Result(Stop stop) : stop_(std::move(stop)) {}

    explicit operator bool() const { return !stop_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Only when the step failed.
    Stop& stop() { return *stop_; }
    const Stop& stop() const { return *stop_; }

  private:
    std::optional<T> value_;
    std::optional<Stop> stop_;
};

}  // namespace quenlo::cli
