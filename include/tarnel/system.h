/* libtarnel: system and log-in requests, the registration answer and the system pushes. Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings. A "text of N" member is an N-byte array holding at
 * most N - 1 characters. Where the server's format leaves the width of a record's last text open,
 * it is 256 bytes here. Members the library does not read are named reserved_N.
 */
#ifndef TARNEL_SYSTEM_H
#define TARNEL_SYSTEM_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* ---- Requests ---------------------------------------------------------------------------- */

/* ReqCV_LoginAll: all six members travel, in order. */
typedef struct LoginAllRequest {
  char text_1[21];
  char flag_1;
  char text_2[41];
  char text_3[11];
  char text_4[16];
  char text_5[256];
} LoginAllRequest;

/* ReqCV_LogSysLogin: flag_1, text_1, text_2. */
typedef struct SysLoginRequest {
  char flag_1;
  char text_1[32];
  char text_2[256];
} SysLoginRequest;

/* Answer record of ReqCV_LogSysLogin (slot 596): flag_1 from field 2, text_1 from field 3,
 * text_2 from field 4. */
typedef struct SysLoginInfo {
  char flag_1;
  char text_1[32];
  char text_2[256];
} SysLoginInfo;

/* Stock and margin log-in account: text_1, flag_1, text_2, text_3 travel. */
typedef struct TradeAccount {
  char text_1[21];
  char flag_1;
  char reserved_1[12];
  char text_2[85];
  char text_3[256];
} TradeAccount;

/* Futures log-in, first structure. */
typedef struct FutureAccount {
  char text_1[20];
  char text_2[16];
  char text_3[74];
  char text_4[62];
  char text_5[256];
} FutureAccount;

/* Futures log-in, second structure. */
typedef struct FutureAccountExtra {
  char reserved_1[38];
  char text_1[17];
  char text_2[256];
} FutureAccountExtra;

/* Answer to the terminal registration (slot 0, OnRspSystemInfo). Body field that fills each
 * member: 1:2 2:12 3:3 4:13 5:17 6:4 7:5 8:15 9:19 10:6 11:7 12:8 13:9 14:16 15:20 16:10 17:11
 * 18:14 19:18. */
typedef struct SystemInfoRecord {
  char text_1[64];
  char text_2[64];
  char text_3[64];
  char text_4[64];
  char text_5[32];
  char text_6[64];
  char text_7[64];
  char text_8[64];
  char text_9[32];
  char text_10[64];
  char text_11[64];
  char text_12[64];
  char text_13[64];
  char text_14[64];
  char text_15[32];
  char text_16[64];
  char text_17[64];
  char text_18[64];
  char text_19[32];
} SystemInfoRecord;

/* ---- System pushes ------------------------------------------------------------------------ */

/* 90000000, slot 51: at least 5 fields; member k from field k. */
typedef struct Push90000000Record {
  char text_1[32];
  char flag_1;
  char flag_2;
  char text_2[32];
  char text_3[32];
} Push90000000Record;

/* 90000001 (kinds 1 and 8), slot 45: exactly 63 fields; member k from field k.
 * flag_N members are code characters: the field carries the character's code in decimal. */
typedef struct Push90000001Record {
  char text_1[11];
  char text_2[13];
  char text_3[31];
  char text_4[13];
  char text_5[16];
  char flag_1;
  char flag_2;
  char text_6[5];
  char text_7[5];
  double real_1;
  int32_t int_1;
  char flag_3;
  char text_8[9];
  char flag_4;
  int32_t int_2;
  char flag_5;
  double real_2;
  char flag_6;
  int32_t int_3;
  char text_9[21];
  int32_t int_4;
  char text_10[13];
  char text_11[9];
  char text_12[11];
  char text_13[11];
  char text_14[31];
  char text_15[21];
  int32_t int_5;
  char flag_7;
  int32_t int_6;
  char text_16[9];
  int32_t int_7;
  char text_17[21];
  char flag_8;
  char flag_9;
  char flag_10;
  int32_t int_8;
  int32_t int_9;
  char text_18[9];
  char text_19[9];
  char text_20[9];
  char text_21[9];
  char text_22[9];
  char text_23[9];
  char text_24[21];
  char text_25[11];
  int32_t int_10;
  int32_t int_11;
  int32_t int_12;
  char text_26[11];
  char text_27[81];
  int32_t int_13;
  char text_28[16];
  int32_t int_14;
  char text_29[21];
  int32_t int_15;
  int32_t int_16;
  char text_30[9];
  char text_31[17];
  char text_32[13];
  char text_33[4];
  char text_34[16];
  char text_35[21];
} Push90000001Record;

/* 90000002 (kinds 1 and 8), slot 46: exactly 31 fields; member k from field k; flag_N are code characters. */
typedef struct Push90000002Record {
  char text_1[11];
  char text_2[13];
  char text_3[31];
  char text_4[13];
  char text_5[16];
  char text_6[9];
  char text_7[21];
  char flag_1;
  char text_8[21];
  char text_9[11];
  char text_10[11];
  char flag_2;
  char text_11[31];
  char flag_3;
  char flag_4;
  double real_1;
  int32_t int_1;
  char text_12[9];
  char text_13[9];
  char flag_5;
  char flag_6;
  char text_14[21];
  char text_15[13];
  char text_16[11];
  char text_17[21];
  int32_t int_2;
  char text_18[9];
  int32_t int_3;
  int32_t int_4;
  char flag_7;
  char text_19[17];
} Push90000002Record;

/* 90000003 (kinds 1 and 8), slot 43: exactly 47 fields; member k from field k; flag_N are code characters. */
typedef struct Push90000003Record {
  char text_1[31];
  char text_2[11];
  char text_3[13];
  char flag_1;
  char flag_2;
  char flag_3;
  int32_t int_1;
  int32_t int_2;
  int32_t int_3;
  int32_t int_4;
  double real_1;
  double real_2;
  int32_t int_5;
  int32_t int_6;
  double real_3;
  double real_4;
  double real_5;
  double real_6;
  double real_7;
  double real_8;
  double real_9;
  double real_10;
  double real_11;
  double real_12;
  double real_13;
  double real_14;
  double real_15;
  double real_16;
  char text_4[9];
  int32_t int_7;
  double real_17;
  double real_18;
  int32_t int_8;
  int32_t int_9;
  int32_t int_10;
  double real_19;
  double real_20;
  int32_t int_11;
  double real_21;
  double real_22;
  int32_t int_12;
  double real_23;
  int32_t int_13;
  char text_5[9];
  int32_t int_14;
  char text_6[17];
  double real_24;
} Push90000003Record;

/* 90000004 (kinds 1 and 8), slot 44: exactly 49 fields; member k from field k; flag_N is a code character. */
typedef struct Push90000004Record {
  char text_1[11];
  char text_2[13];
  double real_1;
  double real_2;
  double real_3;
  double real_4;
  double real_5;
  double real_6;
  double real_7;
  double real_8;
  double real_9;
  double real_10;
  double real_11;
  double real_12;
  double real_13;
  double real_14;
  double real_15;
  double real_16;
  double real_17;
  double real_18;
  double real_19;
  double real_20;
  double real_21;
  char text_3[9];
  int32_t int_1;
  double real_22;
  double real_23;
  double real_24;
  double real_25;
  double real_26;
  double real_27;
  char text_4[4];
  double real_28;
  double real_29;
  double real_30;
  double real_31;
  double real_32;
  double real_33;
  double real_34;
  double real_35;
  double real_36;
  double real_37;
  double real_38;
  double real_39;
  double real_40;
  double real_41;
  char flag_1;
  double real_42;
  double real_43;
} Push90000004Record;

/* 90000011 (kinds 1 and 5), slot 41: exactly 59 fields. The library does not interpret this push:
 * text_k holds field k whole (up to 255 bytes), so no field is lost. */
typedef struct Push90000011Record {
  char text_1[256];
  char text_2[256];
  char text_3[256];
  char text_4[256];
  char text_5[256];
  char text_6[256];
  char text_7[256];
  char text_8[256];
  char text_9[256];
  char text_10[256];
  char text_11[256];
  char text_12[256];
  char text_13[256];
  char text_14[256];
  char text_15[256];
  char text_16[256];
  char text_17[256];
  char text_18[256];
  char text_19[256];
  char text_20[256];
  char text_21[256];
  char text_22[256];
  char text_23[256];
  char text_24[256];
  char text_25[256];
  char text_26[256];
  char text_27[256];
  char text_28[256];
  char text_29[256];
  char text_30[256];
  char text_31[256];
  char text_32[256];
  char text_33[256];
  char text_34[256];
  char text_35[256];
  char text_36[256];
  char text_37[256];
  char text_38[256];
  char text_39[256];
  char text_40[256];
  char text_41[256];
  char text_42[256];
  char text_43[256];
  char text_44[256];
  char text_45[256];
  char text_46[256];
  char text_47[256];
  char text_48[256];
  char text_49[256];
  char text_50[256];
  char text_51[256];
  char text_52[256];
  char text_53[256];
  char text_54[256];
  char text_55[256];
  char text_56[256];
  char text_57[256];
  char text_58[256];
  char text_59[256];
} Push90000011Record;

/* 90000012 (kinds 1 and 5), slot 42: exactly 23 fields; text_k holds field k (up to 255 bytes). */
typedef struct Push90000012Record {
  char text_1[256];
  char text_2[256];
  char text_3[256];
  char text_4[256];
  char text_5[256];
  char text_6[256];
  char text_7[256];
  char text_8[256];
  char text_9[256];
  char text_10[256];
  char text_11[256];
  char text_12[256];
  char text_13[256];
  char text_14[256];
  char text_15[256];
  char text_16[256];
  char text_17[256];
  char text_18[256];
  char text_19[256];
  char text_20[256];
  char text_21[256];
  char text_22[256];
  char text_23[256];
} Push90000012Record;

/* 90000013 (kinds 1 and 5), slot 39: exactly 22 fields; text_k holds field k (up to 255 bytes). */
typedef struct Push90000013Record {
  char text_1[256];
  char text_2[256];
  char text_3[256];
  char text_4[256];
  char text_5[256];
  char text_6[256];
  char text_7[256];
  char text_8[256];
  char text_9[256];
  char text_10[256];
  char text_11[256];
  char text_12[256];
  char text_13[256];
  char text_14[256];
  char text_15[256];
  char text_16[256];
  char text_17[256];
  char text_18[256];
  char text_19[256];
  char text_20[256];
  char text_21[256];
  char text_22[256];
} Push90000013Record;

/* 90000014 (kinds 1 and 5), slot 40: exactly 19 fields; text_k holds field k (up to 255 bytes). */
typedef struct Push90000014Record {
  char text_1[256];
  char text_2[256];
  char text_3[256];
  char text_4[256];
  char text_5[256];
  char text_6[256];
  char text_7[256];
  char text_8[256];
  char text_9[256];
  char text_10[256];
  char text_11[256];
  char text_12[256];
  char text_13[256];
  char text_14[256];
  char text_15[256];
  char text_16[256];
  char text_17[256];
  char text_18[256];
  char text_19[256];
} Push90000014Record;

/* 90000021, slot 60: exactly 44 fields; text_k holds field k (up to 255 bytes). */
typedef struct Push90000021Record {
  char text_1[256];
  char text_2[256];
  char text_3[256];
  char text_4[256];
  char text_5[256];
  char text_6[256];
  char text_7[256];
  char text_8[256];
  char text_9[256];
  char text_10[256];
  char text_11[256];
  char text_12[256];
  char text_13[256];
  char text_14[256];
  char text_15[256];
  char text_16[256];
  char text_17[256];
  char text_18[256];
  char text_19[256];
  char text_20[256];
  char text_21[256];
  char text_22[256];
  char text_23[256];
  char text_24[256];
  char text_25[256];
  char text_26[256];
  char text_27[256];
  char text_28[256];
  char text_29[256];
  char text_30[256];
  char text_31[256];
  char text_32[256];
  char text_33[256];
  char text_34[256];
  char text_35[256];
  char text_36[256];
  char text_37[256];
  char text_38[256];
  char text_39[256];
  char text_40[256];
  char text_41[256];
  char text_42[256];
  char text_43[256];
  char text_44[256];
} Push90000021Record;

/* 90000101, slot 602: exactly 2 fields. */
typedef struct Push90000101Record {
  char text_1[64];
  char text_2[128];
} Push90000101Record;

/* 91000003 (kinds 1, 5 and 8), slot 50: at least 2 fields. */
typedef struct Push91000003Record {
  char text_1[32];
  char text_2[32];
} Push91000003Record;

/* 90000005 (kinds 1 and 8), slot 47: exactly 7 fields; text_1..text_5 from fields 1-5, flag_1
 * from field 6, int_1 from field 7; reserved_1 is never filled. */
typedef struct Push90000005Record {
  char text_1[31];
  char text_2[9];
  char text_3[21];
  char text_4[31];
  char text_5[31];
  char flag_1;
  char reserved_1[24];
  int32_t int_1;
} Push90000005Record;

/* 99990001, slot 597: exactly 4 fields; flag_1 from field 1, text_1 from field 2, real_1 and
 * real_2 from fields 3 and 4. */
typedef struct Push99990001Record {
  char text_1[31];
  char flag_1;
  double real_1;
  double real_2;
} Push99990001Record;

/* ---- Exports ------------------------------------------------------------------------------ */

TARNEL_API int32_t ReqCV_LOADDATA(int32_t platform);
TARNEL_API int32_t ReqCV_LoginAll(const LoginAllRequest* request, int32_t platform);
TARNEL_API int32_t ReqCV_LoginStock(const char* tag, const TradeAccount* account, const char* extra, char flag,
                                    int32_t platform);
TARNEL_API int32_t ReqCV_LoginFuture(const char* tag, const FutureAccount* account, const FutureAccountExtra* account2,
                                     const char* extra, char flag, int32_t platform);
TARNEL_API int32_t ReqCV_LoginMargin(const char* tag, const TradeAccount* account, const char* extra, char flag,
                                     int32_t platform);
TARNEL_API int32_t ReqCV_LogSysLogin(const SysLoginRequest* request, int32_t platform);
TARNEL_API int32_t ReqCV_ISSTOCKINIT(int32_t platform);
TARNEL_API int32_t ReqCV_ISFUTUREINIT(int32_t platform);
TARNEL_API int32_t ReqCV_ISMARGININIT(int32_t platform);
TARNEL_API int32_t ReqCV_GetRequestID(int32_t platform);
TARNEL_API int32_t ReqCV_LogoutStock(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_LogoutFuture(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_LogoutMargin(const char* tag, int32_t platform);

TARNEL_END_DECLS

#endif
