// English texts of the MCI return codes.
#include "MciErrors.h"

namespace mci {

// Returns a pointer to a string literal, so the text lives for the whole program and must not be
// freed or changed; each of the 22 codes declared in MciErrors.h has its own case.
const char* errorText(int code)
{
    switch (code) {
    // Success has a text too, so the result of any call can be shown the same way.
    case kOk: return "The specified command was carried out.";
    case kErrInvalidDeviceId: return "Invalid device ID.";
    case kErrUnrecognizedKeyword: return "The driver cannot recognize the specified command parameter.";
    case kErrUnrecognizedCommand: return "The driver cannot recognize the specified command.";
    case kErrHardware: return "There is a problem with your media device.";
    case kErrInvalidDeviceName: return "The specified device is not open or is not recognized by MCI.";
    case kErrCannotLoadDriver: return "The specified device driver cannot be loaded.";
    case kErrMissingCommandString: return "No command was specified.";
    case kErrBadInteger: return "An integer in the command was invalid or missing.";
    case kErrMissingParameter: return "The specified command requires a parameter.";
    case kErrUnsupportedFunction: return "The device cannot carry out the specified command.";
    case kErrFileNotFound: return "Cannot find the specified file.";
    case kErrDeviceNotReady: return "The device is not ready.";
    case kErrOutOfRange: return "The specified parameter is out of range for the specified command.";
    case kErrDeviceTypeRequired: return "The specified device cannot be found.";
    case kErrDuplicateAlias: return "The specified alias is already in use.";
    case kErrBadConstant: return "The value specified for a parameter is unknown.";
    case kErrMissingDeviceName: return "No device name was given.";
    case kErrBadTimeFormat: return "The specified time format is invalid.";
    case kErrNoClosingQuote: return "A closing double-quotation mark is missing.";
    case kErrInvalidFile: return "The file cannot be played on the specified device.";
    case kErrNoWindow: return "There is no display window.";
    // Any other number falls here, including negative ones and gaps between declared codes such as
    // 258.
    default: return "Unknown error.";
    }
}

}  // namespace mci
