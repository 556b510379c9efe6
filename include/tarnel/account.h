/* libtarnel: account commands, user-defined messages and the two account data submissions.
 * Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings; a char[N] member holds at most N - 1 characters.
 *
 * Answers:
 *  - command Add, Upt, Del: (ok, platform, error_text);
 *  - user-defined message Add, Upt, Del: (answer_text, ok, platform, error_text);
 *  - QryCommand and QryUserDefineMsg: one call per entry with (record, ok, platform, error_text,
 *    last), or one call with a null record and last true for an empty answer or a refusal (whose
 *    reason holds at most 31 characters);
 *  - the submissions ReqCV_ACCT_2000045 (slot 61) and ReqCV_ACCT_2000046 (slot 62): (ok, result).
 */
#ifndef TARNEL_ACCOUNT_H
#define TARNEL_ACCOUNT_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Add, Upt and Del send all four members in order; QryCommand sends flag_1 and text_1. Query
 * answers fill the members from fields 2-5. */
typedef struct AcctCommandRecord {
  char flag_1;
  char text_1[32];
  char text_2[32];
  char text_3[1024];
} AcctCommandRecord;

/* Add and Upt send all three members in order; query answers fill them from fields 2-4. */
typedef struct UserDefineMsgRecord {
  char text_1[32];
  char text_2[512];
  char text_3[32];
} UserDefineMsgRecord;

/* The data block of a submission: data_len holds the number of bytes of data as decimal text.
 * The block travels as the Base64 of those bytes followed by the length of that Base64 text; a
 * data_len below 1 or without digits sends an empty block, a data_len above 768 is refused. */

/* Submission 2000045. Every text travels in member order, with the data block between text_18
 * and text_19. The last text is 256 bytes wide. */
typedef struct AcctSubmit45Record {
  char text_1[13];
  char text_2[15];
  char text_3[4];
  char text_4[5];
  char text_5[17];
  char text_6[2];
  char text_7[5];
  char text_8[256];
  char text_9[9];
  char text_10[20];
  char text_11[17];
  char text_12[2];
  char text_13[20];
  char text_14[31];
  char text_15[16];
  char text_16[41];
  char text_17[11];
  char text_18[11];
  char data_len[20];
  char data[1025];
  char text_19[33];
  char text_20[16];
  char text_21[4];
  char text_22[13];
  char text_23[41];
  char text_24[256];
} AcctSubmit45Record;

/* Submission 2000046. Every text travels in member order, with the data block between text_4
 * and text_5. The last text is 256 bytes wide. */
typedef struct AcctSubmit46Record {
  char text_1[16];
  char text_2[41];
  char text_3[11];
  char text_4[11];
  char data_len[20];
  char data[1025];
  char text_5[33];
  char text_6[16];
  char text_7[4];
  char text_8[13];
  char text_9[41];
  char text_10[41];
  char text_11[20];
  char text_12[31];
  char text_13[13];
  char text_14[15];
  char text_15[4];
  char text_16[5];
  char text_17[17];
  char text_18[2];
  char text_19[5];
  char text_20[256];
  char text_21[9];
  char text_22[20];
  char text_23[17];
  char text_24[256];
} AcctSubmit46Record;

/* Answer of both submissions: message is answer field 2 (or the library's own text when the
 * answer is malformed), extra is field 3; either is empty when its field is missing. */
typedef struct AcctSubmitResult {
  char message[257];
  char extra[33];
} AcctSubmitResult;

TARNEL_API int32_t ReqCV_ACCT_AddCommand(const AcctCommandRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_ACCT_UptCommand(const AcctCommandRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_ACCT_DelCommand(const AcctCommandRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_ACCT_QryCommand(const AcctCommandRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_AddUserDefineMsg(const UserDefineMsgRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_UptUserDefineMsg(const UserDefineMsgRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_DelUserDefineMsg(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_QryUserDefineMsg(const char* text, int32_t platform);
/* Sent with the account header (kind 9). A null record is refused (-1, nothing sent). */
TARNEL_API int32_t ReqCV_ACCT_2000045(const AcctSubmit45Record* record, int32_t platform);
TARNEL_API int32_t ReqCV_ACCT_2000046(const AcctSubmit46Record* record, int32_t platform);

TARNEL_END_DECLS

#endif
