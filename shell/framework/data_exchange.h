// Dialog data exchange: the DDX_ routines with which a dialog's
// DoDataExchange pairs each control with a field, in the direction the
// exchange's context (CDataExchange, dialog.h) says.
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

class CDataExchange;

// Text boxes hold CString fields as bytes; a multi-line box's lines are
// joined by "\r\n" in the field, both ways.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The same for a text whose first name_length bytes are a file name: the box
// shows them on one line, their line breaks as symbols, so that no name can
// pass for the text after it.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value, int name_length);
// A decimal integer with an optional sign and blanks around it, in the range
// of int. Anything else: the message "Please enter an integer.", the focus to
// the box, and the exchange stops there (the field keeps its value, later
// fields are not exchanged) and UpdateData returns FALSE.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// The same without a sign, in the range of UINT; the message is "Please enter
// a positive integer.".
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
