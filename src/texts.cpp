// The system's own texts, written once in UTF-8 and compiled to GBK (see src/CMakeLists.txt).
// This unit includes nothing, so no library header is compiled with the GBK character set.

namespace tarnel::text {

// Each text is defined extern because a const array at namespace scope would otherwise have
// internal linkage, and the declarations in texts.h would not link to it.
extern const char kPaddingError[] = "去填充失败！解密出错！！\n";

extern const char kInitBegin[] = "启动开始";
// ReqCV_Init fills this with szIP, szUser, iSendPort, iRcvPort in that order; a null text arrives
// as "(null)" through OrNull, so each %s always gets a string.
extern const char kInitArgError[] = "参数错误: szIP=%s; szUser=%s; iSendPort=%d; iRcvPort=%d";
// ReqCV_Init passes the stored fields after CopyCut31, so each %s here is at most 31 bytes long.
extern const char kInitParams[] = "参数: User[%s], MyIP[%s], IP[%s], SendPort[%d], RcvPort[%d]";
extern const char kInitOk[] = "启动成功";
extern const char kCtxError[] = "g_pCtx ERROR";
extern const char kRecvThreadError[] = "Create thread_recv ERROR";
extern const char kSocketNull[] = "zmq_socket NULL";
extern const char kSendMonitorAttachError[] = "zmq_socket_monitor ERROR";
extern const char kSendMonitorThreadError[] = "Create Thread_Monitor_Send ERROR";
extern const char kSendConnectError[] = "Socket_Send: zmq_connect ERROR";
extern const char kSendLingerError[] = "Socket_Send: ZMQ_LINGER ERROR";
// Logged when ReqCV_Init runs on a library thread; the start is refused with -1 and no state is
// changed.
extern const char kInitInCallback[] = "ReqCV_Init: 不能在回调中启动";
extern const char kExitBegin[] = "准备退出";
// The three exit labels end in '+' because AwaitThread appends the wait result with "%s%d". The
// longest label is 20 bytes in GBK, so label and number fit the 64-byte line it builds.
extern const char kExitRecvThread[] = "返回值:接收线程+";
extern const char kExitRecvMonitor[] = "返回值:接收监控线程+";
extern const char kExitSendMonitor[] = "返回值:发送监控线程+";
extern const char kExitOk[] = "退出成功";

extern const char kSendNoText[] = "Func_Send: szMsg Error";
extern const char kSendNoSocket[] = "Func_Send: g_pSock NULL";
extern const char kSendNotConnected[] = "Func_Send: Connection Error";
extern const char kSendOk[] = "发送消息成功(%d字节): [%s]";
extern const char kSendFail[] = "发送消息失败(%d字节): [%s]";

extern const char kMonitorSendStart[] = "监控发送线程开始";
extern const char kMonitorSendEnd[] = "监控发送线程结束";
extern const char kMonitorRecvStart[] = "监控接收线程开始";
extern const char kMonitorRecvEnd[] = "监控接收线程结束";
extern const char kLinkChanged[] = "!!通信状态变化[%d][%d]!!";
extern const char kLinkUp[] = "!!连接成功[%d][%d]!!";
extern const char kLinkDown[] = "!!连接断开!!";
extern const char kRegisterFailed[] = "发送初始化系统失败";
// The first %s is a side name such as kSendSideName or kRecvSideName, the second the option's name
// from ApplyLinkOptions' table.
extern const char kLinkOptionRefused[] = "%s: zmq_setsockopt %s ERROR";

extern const char kRecvStart[] = "接收线程开始";
extern const char kRecvExit[] = "接收线程退出";
extern const char kRecvNoCtx[] = "Thread_Recv: g_pCtx NULL";
extern const char kRecvSocketNull[] = "Thread_Recv: zmq_socket NULL";
extern const char kRecvOptKeepalive[] = "Thread_Recv: zmq_setsockopt ZMQ_TCP_KEEPALIVE ERROR";
extern const char kRecvOptKeepaliveIdle[] = "Thread_Recv: zmq_setsockopt ZMQ_TCP_KEEPALIVE_IDLE ERROR";
extern const char kRecvOptKeepaliveCnt[] = "Thread_Recv: zmq_setsockopt ZMQ_TCP_KEEPALIVE_CNT ERROR";
extern const char kRecvOptKeepaliveIntvl[] = "Thread_Recv: zmq_setsockopt ZMQ_TCP_KEEPALIVE_INTVL ERROR";
extern const char kRecvOptRcvTimeo[] = "Thread_Recv: zmq_setsockopt ZMQ_RCVTIMEO ERROR";
extern const char kRecvOptRcvHwm[] = "Thread_Recv: zmq_setsockopt ZMQ_RCVHWM ERROR";
// Same wording as kSendMonitorAttachError, kept as a separate constant for the receive side.
extern const char kRecvMonitorAttachError[] = "zmq_socket_monitor ERROR";
extern const char kRecvMonitorThreadError[] = "Create Thread_Monitor_Recv ERROR";
extern const char kRecvConnectError[] = "Thread_Recv: zmq_connect ERROR";
extern const char kRecvSubscribeError[] = "Thread_Recv: ZMQ_SUBSCRIBE ERROR";
// Both receive lines take the byte count and then the received buffer as %s, so the buffer passed
// must end in a NUL.
extern const char kRecvTooShort[] = "!接收错误消息(%d字节): [%s]";
extern const char kRecvMessage[] = "接收消息(%d字节): [%s]";

// The dispatch texts take no format arguments and end in a colon.
extern const char kBadFormat[] = "!错误格式消息:";
extern const char kBadKind[] = "!无效平台消息:";
extern const char kBadFunction[] = "!无效功能消息:";
extern const char kBadBody[] = "!无效数据体:";
extern const char kBodyBlank[] = "DidAva: Response body blank";
extern const char kResultNotYN[] = "DidAva: Response result Error(Not Y/N)";

extern const char kArgError[] = "参数错误";

extern const char kEmptyCommand[] = "查询Command为空";
extern const char kEmptyUserMessage[] = "查询FM_USER_QryMessage为空";
extern const char kEmptyGlobalBasket[] = "查询全局篮子为空";
extern const char kEmptyBasket[] = "查询篮子为空";
extern const char kEmptyInstrument[] = "查询合约为空";
extern const char kEmptyOrder[] = "查询条件单为空";
extern const char kEmptyReqIdMap[] = "查询ReqIDMap为空";
extern const char kEmptyFee[] = "查询费率为空";
extern const char kEmptyGateway[] = "未查到相关记录";

// The %d takes the nonzero code from platform::ListAdapters, after which FindLocalAddress answers
// kNoLocalAddress.
extern const char kAdaptersError[] = "GetAdaptersInfo Error! [%d]";

extern const char kBannerStart[] = "--------------Corvane Tarnel启动 ";
extern const char kBannerStartEnd[] = "--------------";
extern const char kBannerExit[] = "--------------Corvane Tarnel退出--------------";
extern const char kCategoryDefault[] = "默认";
// Exactly ten entries, with kCategoryDefault reused as the first so the default name has one
// definition; the pointers and the texts they point to are both const.
extern const char* const kCategories[10] = {
    kCategoryDefault, "股票行情", "股票交易", "期权行情", "期权交易",
    "期货行情",       "期货交易", "黄金行情", "黄金交易", "策略",
};
extern const char kSettingIgnored[] = "setting %s ignored: it must be exactly 16 bytes";
extern const char kSettingOutOfRange[] = "setting %s ignored: it must be a number in its range";
// Names the setting TARNEL_ECHO_TIMEOUT_MS, which is 35000 ms unless set, with 0 turning the watch
// off.
extern const char kEchoMissing[] =
    "answer connection silent: no keep-alive echo within TARNEL_ECHO_TIMEOUT_MS; it is made anew";
extern const char kHeartbeatsOff[] =
    "request connection dropped twice by the heartbeat time-out just after its handshake: the server "
    "does not answer heartbeats (a ZeroMQ older than 4.2); heartbeats off for this run";
// Unlike the run-log texts, it ends in a newline of its own because it is written to standard
// error.
extern const char kLogDirIgnored[] =
    "tarnel: setting TARNEL_LOG_DIR ignored: the folder cannot be made or the run log cannot be opened in it; "
    "the run log goes to log under the working directory\n";

}  // namespace tarnel::text
