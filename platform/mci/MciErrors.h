// Return codes of the MCI command-string layer, numbered as the Windows MCI error codes.
#pragma once

namespace mci {

constexpr int kOk = 0;
constexpr int kErrInvalidDeviceId = 257;
constexpr int kErrUnrecognizedKeyword = 259;
constexpr int kErrUnrecognizedCommand = 261;
constexpr int kErrHardware = 262;
constexpr int kErrInvalidDeviceName = 263;
constexpr int kErrCannotLoadDriver = 266;
constexpr int kErrMissingCommandString = 267;
constexpr int kErrBadInteger = 270;
constexpr int kErrMissingParameter = 273;
constexpr int kErrUnsupportedFunction = 274;
constexpr int kErrFileNotFound = 275;
constexpr int kErrDeviceNotReady = 276;
constexpr int kErrOutOfRange = 282;
constexpr int kErrDeviceTypeRequired = 287;
constexpr int kErrDuplicateAlias = 289;
constexpr int kErrBadConstant = 290;
constexpr int kErrMissingDeviceName = 292;
constexpr int kErrBadTimeFormat = 293;
constexpr int kErrNoClosingQuote = 294;
constexpr int kErrInvalidFile = 296;
constexpr int kErrNoWindow = 346;

// English text for a return code, for consoles and logs.
const char* errorText(int code);

}  // namespace mci
