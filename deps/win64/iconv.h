/* The part of iconv that poppler-cpp uses, for the Windows build: UTF-8 to and from UTF-16LE. */
#ifndef ORVI_WIN64_ICONV_H
#define ORVI_WIN64_ICONV_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void *iconv_t;
iconv_t iconv_open(const char *to_code, const char *from_code);
size_t iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left);
int iconv_close(iconv_t cd);
#ifdef __cplusplus
}
#endif
#endif
