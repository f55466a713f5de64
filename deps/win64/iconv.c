/* UTF-8 to and from UTF-16LE with iconv's contract: pointers and counts advance over what was
 * converted; E2BIG when the output is full, EILSEQ on a malformed sequence, EINVAL on a sequence
 * cut at the end of the input. Other encodings are refused at iconv_open. */
#include "iconv.h"

#include <errno.h>
#include <string.h>

/* The direction is the whole handle: iconv_open casts 1 or 2 to iconv_t, so nothing is allocated
   and iconv_close has nothing to free. iconv picks one of two loops by that value. Each loop
   decodes one character, checks that its whole output fits, writes it and only then moves the
   pointers and counts. On an error they therefore stand at the start of the unconverted character,
   and the caller can resume there with more input or room. */
enum direction { utf8_to_utf16le = 1, utf16le_to_utf8 = 2 };

static int is_name(const char *code, const char *name) {
    return code && strcasecmp(code, name) == 0;
}

iconv_t iconv_open(const char *to_code, const char *from_code) {
    if (is_name(to_code, "UTF-16LE") && (is_name(from_code, "UTF-8") || is_name(from_code, "UTF8")))
        return (iconv_t)(size_t)utf8_to_utf16le;
    if ((is_name(to_code, "UTF-8") || is_name(to_code, "UTF8")) && is_name(from_code, "UTF-16LE"))
        return (iconv_t)(size_t)utf16le_to_utf8;
    errno = EINVAL;
    return (iconv_t)-1;
}

int iconv_close(iconv_t cd) {
    (void)cd;
    return 0;
}

/* Reads one scalar value from UTF-8; returns its length, 0 when cut short, -1 when malformed. */
static int read_utf8(const unsigned char *s, size_t n, unsigned long *cp) {
    int len;
    unsigned long v, min;
    /* Reads s[0] unchecked, so n must be at least 1; the loop in to_utf16 ensures it. */
    if (s[0] < 0x80) { *cp = s[0]; return 1; }
    if ((s[0] & 0xE0) == 0xC0) { len = 2; v = s[0] & 0x1F; min = 0x80; }
    else if ((s[0] & 0xF0) == 0xE0) { len = 3; v = s[0] & 0x0F; min = 0x800; }
    else if ((s[0] & 0xF8) == 0xF0) { len = 4; v = s[0] & 0x07; min = 0x10000; }
    else return -1;
    for (int i = 1; i < len; ++i) {
        /* The bound comes before the read of s[i]. E2 82 with n = 2 returns 0 (cut short), while
           E2 41 returns -1 at once. */
        if ((size_t)i >= n) return 0;
        if ((s[i] & 0xC0) != 0x80) return -1;
        v = (v << 6) | (s[i] & 0x3F);
    }
    /* `min` refuses overlong forms: C0 80 decodes to 0, below 0x80. ED A0 80 gives 0xD800, a
       surrogate, and is refused too. */
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
    *cp = v;
    return len;
}

static size_t to_utf16(char **in, size_t *in_left, char **out, size_t *out_left) {
    while (*in_left > 0) {
        unsigned long cp;
        int len = read_utf8((const unsigned char *)*in, *in_left, &cp);
        if (len < 0) { errno = EILSEQ; return (size_t)-1; }
        if (len == 0) { errno = EINVAL; return (size_t)-1; }
        size_t need = cp >= 0x10000 ? 4 : 2;
        if (*out_left < need) { errno = E2BIG; return (size_t)-1; }
        unsigned char *o = (unsigned char *)*out;
        if (cp >= 0x10000) {
            /* Example: U+1F600 leaves v = 0xF600, so hi = 0xD83D and lo = 0xDE00, written as 3D D8
               00 DE. */
            unsigned long v = cp - 0x10000, hi = 0xD800 | (v >> 10), lo = 0xDC00 | (v & 0x3FF);
            o[0] = hi & 0xFF; o[1] = hi >> 8; o[2] = lo & 0xFF; o[3] = lo >> 8;
        } else {
            o[0] = cp & 0xFF; o[1] = cp >> 8;
        }
        *out += need; *out_left -= need; *in += len; *in_left -= len;
    }
    return 0;
}

static size_t to_utf8(char **in, size_t *in_left, char **out, size_t *out_left) {
    while (*in_left > 0) {
        const unsigned char *s = (const unsigned char *)*in;
        if (*in_left < 2) { errno = EINVAL; return (size_t)-1; }
        unsigned long cp = s[0] | ((unsigned long)s[1] << 8);
        size_t used = 2;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            /* A high surrogate with its partner not yet complete is cut input, not malformed, so
               more bytes can still finish the pair. */
            if (*in_left < 4) { errno = EINVAL; return (size_t)-1; }
            unsigned long lo = s[2] | ((unsigned long)s[3] << 8);
            if (lo < 0xDC00 || lo > 0xDFFF) { errno = EILSEQ; return (size_t)-1; }
            /* Undoes the split in to_utf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
               0x1F600. */
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            used = 4;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        size_t need = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (*out_left < need) { errno = E2BIG; return (size_t)-1; }
        unsigned char *o = (unsigned char *)*out;
        if (need == 1) o[0] = (unsigned char)cp;
        else if (need == 2) { o[0] = 0xC0 | (cp >> 6); o[1] = 0x80 | (cp & 0x3F); }
        else if (need == 3) { o[0] = 0xE0 | (cp >> 12); o[1] = 0x80 | ((cp >> 6) & 0x3F); o[2] = 0x80 | (cp & 0x3F); }
        else { o[0] = 0xF0 | (cp >> 18); o[1] = 0x80 | ((cp >> 12) & 0x3F); o[2] = 0x80 | ((cp >> 6) & 0x3F); o[3] = 0x80 | (cp & 0x3F); }
        *out += need; *out_left -= need; *in += used; *in_left -= used;
    }
    return 0;
}

size_t iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left) {
    if (!in || !*in) return 0; /* reset of the shift state: there is none */
    if ((size_t)cd == utf8_to_utf16le) return to_utf16(in, in_left, out, out_left);
    if ((size_t)cd == utf16le_to_utf8) return to_utf8(in, in_left, out, out_left);
    /* The -1 of a failed iconv_open matches neither direction and ends here. */
    errno = EBADF;
    return (size_t)-1;
}
