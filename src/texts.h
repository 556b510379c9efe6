// The system's own texts. They are defined in texts.cpp, the one unit compiled with a GBK execution
// character set, so every byte that reaches the wire, a callback or the run log is GBK.
#pragma once

namespace tarnel::text {

// Cipher
extern const char kPaddingError[];

// Start and stop
extern const char kInitBegin[];
extern const char kInitArgError[];  // printf: szIP, szUser, iSendPort, iRcvPort
extern const char kInitParams[];    // printf: user, local address, server, send port, receive port
extern const char kInitOk[];
extern const char kCtxError[];
extern const char kRecvThreadError[];
extern const char kSocketNull[];
extern const char kSendMonitorAttachError[];
extern const char kSendMonitorThreadError[];
extern const char kSendConnectError[];
extern const char kSendLingerError[];
extern const char kInitInCallback[];
extern const char kExitBegin[];
extern const char kExitRecvThread[];
extern const char kExitRecvMonitor[];
extern const char kExitSendMonitor[];
extern const char kExitOk[];

// Send path
extern const char kSendNoText[];
extern const char kSendNoSocket[];
extern const char kSendNotConnected[];
extern const char kSendOk[];    // printf: bytes, plaintext
extern const char kSendFail[];  // printf: bytes, plaintext

// Connection monitors
extern const char kMonitorSendStart[];
extern const char kMonitorSendEnd[];
extern const char kMonitorRecvStart[];
extern const char kMonitorRecvEnd[];
extern const char kLinkChanged[];  // printf: send flag, receive flag
extern const char kLinkUp[];       // printf: send flag, receive flag
extern const char kLinkDown[];
extern const char kRegisterFailed[];
extern const char kLinkOptionRefused[];  // printf: socket side, option name

// Receive thread
extern const char kRecvStart[];
extern const char kRecvExit[];
extern const char kRecvNoCtx[];
extern const char kRecvSocketNull[];
extern const char kRecvOptKeepalive[];
extern const char kRecvOptKeepaliveIdle[];
extern const char kRecvOptKeepaliveCnt[];
extern const char kRecvOptKeepaliveIntvl[];
extern const char kRecvOptRcvTimeo[];
extern const char kRecvOptRcvHwm[];
extern const char kRecvMonitorAttachError[];
extern const char kRecvMonitorThreadError[];
extern const char kRecvConnectError[];
extern const char kRecvSubscribeError[];
extern const char kRecvTooShort[];  // printf: bytes, buffer
extern const char kRecvMessage[];   // printf: bytes, buffer

// Dispatch
extern const char kBadFormat[];
extern const char kBadKind[];
extern const char kBadFunction[];
extern const char kBadBody[];
extern const char kBodyBlank[];
extern const char kResultNotYN[];

// Requests
extern const char kArgError[];

// Empty answers
extern const char kEmptyCommand[];
extern const char kEmptyUserMessage[];
extern const char kEmptyGlobalBasket[];
extern const char kEmptyBasket[];
extern const char kEmptyInstrument[];
extern const char kEmptyOrder[];
extern const char kEmptyReqIdMap[];
extern const char kEmptyFee[];
extern const char kEmptyGateway[];

// Local address
extern const char kAdaptersError[];  // printf: error code

// Run log
extern const char kBannerStart[];
extern const char kBannerStartEnd[];
extern const char kBannerExit[];
extern const char kCategoryDefault[];
extern const char* const kCategories[10];  // index = category code 0..9
extern const char kSettingIgnored[];       // printf: setting name
extern const char kSettingOutOfRange[];    // printf: setting name
extern const char kEchoMissing[];
extern const char kHeartbeatsOff[];
extern const char kLogDirIgnored[];  // standard error: the run log is not open yet

}  // namespace tarnel::text
