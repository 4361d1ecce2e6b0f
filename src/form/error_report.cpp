/*
 * Rethrows the current exception to pick its text by type; a throw while building that text yields
 * an empty string.
 */
#include "form/error_report.h"

#include <exception>
#include <new>

#include "ports/io_error.h"

namespace form {

std::string ErrorReportText() noexcept {
  try {
    try {
      throw;
    } catch (const ports::IoError& error) {
      return std::string(error.what()) + ".";
    } catch (const std::bad_alloc&) {
      // Must precede std::exception, its base class.
      return "Out of memory.";
    } catch (const std::exception& error) {
      return std::string(error.what()) + ".";
    } catch (...) {
      return "Unknown error.";
    }
  } catch (...) {
    // Copying the message itself ran out of memory.
    return {};
  }
}

}  // namespace form
