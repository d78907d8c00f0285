#pragma once

#include <exception>
#include <string>

namespace platform {

/// An error enumeration thrown as an exception: it carries one case and equals another error of the
/// same case. Its text is the case name, from a `caseName(Case)` declared beside the enumeration.
template <class CaseType>
class CaseError : public std::exception {
public:
    using Case = CaseType;

    explicit CaseError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return caseName(case_); }
    std::string description() const { return what(); }
    friend bool operator==(const CaseError& a, const CaseError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

} // namespace platform
