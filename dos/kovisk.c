/*
 * KOVISK.COM: the host's event program. It hands one run of kovisk to
 * kovisk --watch, which runs beside the host outside DOS, through the file
 * KOVISK.RUN in the host's home directory (GTPATH). It writes the request,
 * waits with the CPU halted while kovisk --watch runs kovisk, shows the run's
 * console on the host's screen and ends with the run's errorlevel.
 *
 * 8086, real mode, DOS 3 or later. Built with bcc -Md -ansi (a .COM file
 * whose data segment follows its code). bcc knows no "const", and its -ansi
 * takes the prototypes out before compiling: every argument is passed as the
 * type it has, so a long parameter is given a long.
 */

/* DOS services; the registers as INT 21h takes and gives them. */
struct regs {
    unsigned ax, bx, cx, dx, si, di;
};

int int21(struct regs *r);
unsigned peekw(unsigned seg, unsigned off);
unsigned char peekb(unsigned seg, unsigned off);
void read_ticks(unsigned *lo_hi);
int read_key(unsigned *key);
void halt(void);
void hook_break(void);
int break_seen(void);

#asm
! int21(r): loads AX, BX, CX, DX, SI and DI from *r, calls INT 21h, stores
! them back and returns 1 when DOS set the carry flag (an error), else 0.
export _int21
_int21:
    push bp
    mov bp,sp
    push si
    push di
    mov bx,[bp+4]
    push bx
    mov ax,[bx]
    mov cx,[bx+4]
    mov dx,[bx+6]
    mov si,[bx+8]
    mov di,[bx+10]
    mov bx,[bx+2]
    int $21
    push bx
    mov bx,[bp-6]
    mov [bx],ax
    pop ax
    mov [bx+2],ax
    mov [bx+4],cx
    mov [bx+6],dx
    mov [bx+8],si
    mov [bx+10],di
    sbb ax,ax
    neg ax
    pop bx
    pop di
    pop si
    pop bp
    ret

! peekw(seg, off) and peekb(seg, off): a word or a byte from another segment.
export _peekw
_peekw:
    push bp
    mov bp,sp
    push es
    mov es,[bp+4]
    mov bx,[bp+6]
    seg es
    mov ax,[bx]
    pop es
    pop bp
    ret

export _peekb
_peekb:
    push bp
    mov bp,sp
    push es
    mov es,[bp+4]
    mov bx,[bp+6]
    seg es
    mov al,[bx]
    xor ah,ah
    pop es
    pop bp
    ret

! read_ticks(lo_hi): the BIOS tick count since midnight, from 0040:006C with
! the interrupts off so that both words belong to one count. It is read there
! and not through INT 1Ah, whose call clears the midnight flag that DOS needs
! to advance its date.
export _read_ticks
_read_ticks:
    push bp
    mov bp,sp
    push es
    mov ax,#$40
    mov es,ax
    pushf
    cli
    seg es
    mov ax,[$6C]
    seg es
    mov dx,[$6E]
    popf
    mov bx,[bp+4]
    mov [bx],ax
    mov [bx+2],dx
    pop es
    pop bp
    ret

! read_key(key): 1 and the key's BIOS word when a key is waiting (it is taken
! from the keyboard buffer), else 0. Ctrl-C is 0x??03, Ctrl-Break 0x0000.
export _read_key
_read_key:
    push bp
    mov bp,sp
    mov ah,#1
    int $16
    jz no_key
    xor ah,ah
    int $16
    mov bx,[bp+4]
    mov [bx],ax
    mov ax,#1
    pop bp
    ret
no_key:
    xor ax,ax
    pop bp
    ret

! halt(): waits for the next interrupt (the timer's at the latest, 18.2 times
! a second) with the CPU halted, so that an emulator idles meanwhile.
export _halt
_halt:
    sti
    hlt
    ret

! hook_break(): Ctrl-C and Ctrl-Break (INT 23h) set a flag in the code segment
! instead of ending the program, and a critical error (INT 24h) fails the DOS
! call instead of asking "Abort, Retry, Fail?" on an unattended host. DOS puts
! both vectors back when the program ends.
export _hook_break
_hook_break:
    push ds
    push cs
    pop ds
    mov dx,#on_break
    mov ax,#$2523
    int $21
    mov dx,#on_critical
    mov ax,#$2524
    int $21
    pop ds
    ret

on_break:
    seg cs
    mov byte [break_flag],#1
    iret

on_critical:
    mov al,#3
    iret

! break_seen(): 1 when Ctrl-C or Ctrl-Break came since the last call.
export _break_seen
_break_seen:
    seg cs
    mov al,[break_flag]
    xor ah,ah
    seg cs
    mov byte [break_flag],#0
    ret

break_flag:
    .byte 0
#endasm

/* The BIOS counts 1,573,040 ticks a day; a count that goes back has passed
 * midnight. */
#define TICKS_PER_DAY 1573040UL
#define TICKS_PER_SECOND 18

#define DEFAULT_WAIT 600
#define PIECE 2048

static char run_file[96];      /* C:\GT\KOVISK.RUN */
static char own_id[40];        /* the line "ID 2026...", without CR LF */
static unsigned wait_seconds = DEFAULT_WAIT;
static int key_after_failure;
static char text[130];         /* the run's command-line text */
static int text_length;
static int to_console;         /* standard output is the console */

static char piece[PIECE + 1];
static char head[260];         /* the file's first bytes */
static int head_length;
static char tail[130];         /* the file's last bytes */
static int tail_length;
static unsigned long file_size;
static unsigned file_time, file_date;

static int stop_asked;
static unsigned long ticks_passed;
static unsigned long last_ticks;

/* ---- output -------------------------------------------------------------- */

static int write_handle(int handle, char *data, unsigned length)
{
    struct regs r;

    r.ax = 0x4000;
    r.bx = handle;
    r.cx = length;
    r.dx = (unsigned) data;
    if (int21(&r) || r.ax != length)
        return 0;
    return 1;
}

static unsigned length_of(char *s)
{
    unsigned n = 0;

    while (s[n])
        n++;
    return n;
}

static void put(char *s)
{
    write_handle(1, s, length_of(s));
}

static char message[320];
static int message_length;

static void add(char *s)
{
    while (*s && message_length < (int) sizeof message - 3)
        message[message_length++] = *s++;
}

/* Writes the value in decimal at to; returns the number of digits. */
static int decimal(char *to, unsigned value)
{
    char digits[6];
    int i = 0, n = 0;

    do {
        digits[i++] = (char) ('0' + value % 10);
        value /= 10;
    } while (value);
    while (i > 0)
        to[n++] = digits[--i];
    return n;
}

static void add_number(unsigned n)
{
    if (message_length < (int) sizeof message - 8)
        message_length += decimal(message + message_length, n);
}

static void begin(void)
{
    message_length = 0;
    add("KOVISK: ");
}

/* Ends the message begun with begin() and writes it, with CR LF. */
static void say(void)
{
    message[message_length++] = '\r';
    message[message_length++] = '\n';
    write_handle(1, message, message_length);
}

static void exit_with(int errorlevel)
{
    struct regs r;

    r.ax = 0x4C00 | (errorlevel & 0xFF);
    int21(&r);
}

static void add_dos_error(unsigned error)
{
    switch (error) {
    case 2: add("file not found"); break;
    case 3: add("path not found"); break;
    case 4: add("too many open files"); break;
    case 5: add("access denied"); break;
    case 15: add("no such drive"); break;
    case 19: add("the disk is write-protected"); break;
    case 21: add("the drive is not ready"); break;
    case 29: add("write fault"); break;
    case 30: add("read fault"); break;
    case 32: add("sharing violation"); break;
    case 39: add("the disk is full"); break;
    case 82: add("no room for another directory entry"); break;
    case 83: add("the drive failed"); break;
    default: add("DOS error"); break;
    }
    add(" (DOS error ");
    add_number(error);
    add(")");
}

/* ---- time ---------------------------------------------------------------- */

/* The ticks passed since the program started, across midnight too. */
static unsigned long elapsed(void)
{
    unsigned w[2];
    unsigned long now;

    read_ticks(w);
    now = ((unsigned long) w[1] << 16) | w[0];
    if (now < last_ticks)
        ticks_passed += now + TICKS_PER_DAY - last_ticks;
    else
        ticks_passed += now - last_ticks;
    last_ticks = now;
    return ticks_passed;
}

static unsigned long seconds_to_ticks(unsigned seconds)
{
    return (unsigned long) seconds * 1821UL / 100UL;
}

/* Takes Ctrl-C and Ctrl-Break from the keyboard buffer and from DOS; other
 * keys typed meanwhile are dropped. */
static void look_for_break(void)
{
    unsigned key;

    while (read_key(&key))
        if ((key & 0xFF) == 3 || key == 0)
            stop_asked = 1;
    if (break_seen())
        stop_asked = 1;
}

/* Waits about a second with the CPU halted; Ctrl-C ends the wait at once. */
static void wait_a_second(void)
{
    unsigned long until = elapsed() + TICKS_PER_SECOND;

    while (elapsed() < until) {
        look_for_break();
        if (stop_asked)
            return;
        halt();
    }
}

/* Days from 1 January 1980 to the given date. */
static unsigned long day_number(unsigned year, unsigned month, unsigned day)
{
    static int before_month[12] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    unsigned long days;
    unsigned y;

    days = 0;
    for (y = 1980; y < year; y++)
        days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    if (month >= 1 && month <= 12)
        days += before_month[month - 1];
    if (month > 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        days++;
    return days + day - 1;
}

/* Seconds since 1980 of the DOS clock now. */
static unsigned long clock_seconds(void)
{
    struct regs date, time;

    date.ax = 0x2A00;
    int21(&date);
    time.ax = 0x2C00;
    int21(&time);
    return day_number(date.cx, date.dx >> 8, date.dx & 0xFF) * 86400UL +
           (time.cx >> 8) * 3600UL + (time.cx & 0xFF) * 60UL + (time.dx >> 8);
}

/* How many seconds ago the file was last written, by its DOS date and time;
 * a time ahead of the clock counts as now. */
static unsigned long file_age(void)
{
    unsigned long then, now;

    then = day_number(1980 + (file_date >> 9), (file_date >> 5) & 15, file_date & 31) * 86400UL +
           (file_time >> 11) * 3600UL + ((file_time >> 5) & 63) * 60UL + (file_time & 31) * 2UL;
    now = clock_seconds();
    return now > then ? now - then : 0;
}

static void add_digits(char *to, int *at, unsigned value, int width)
{
    int i;

    for (i = width - 1; i >= 0; i--) {
        to[*at + i] = (char) ('0' + value % 10);
        value /= 10;
    }
    *at += width;
}

/* "ID " and the date, the time with its hundredths and the BIOS ticks: no two
 * requests share one, across midnight too. */
static void make_id(void)
{
    struct regs date, time;
    unsigned w[2];
    unsigned long ticks;
    int at = 0;

    date.ax = 0x2A00;
    int21(&date);
    time.ax = 0x2C00;
    int21(&time);
    read_ticks(w);
    ticks = ((unsigned long) w[1] << 16) | w[0];
    own_id[at++] = 'I';
    own_id[at++] = 'D';
    own_id[at++] = ' ';
    add_digits(own_id, &at, date.cx, 4);
    add_digits(own_id, &at, date.dx >> 8, 2);
    add_digits(own_id, &at, date.dx & 0xFF, 2);
    add_digits(own_id, &at, time.cx >> 8, 2);
    add_digits(own_id, &at, time.cx & 0xFF, 2);
    add_digits(own_id, &at, time.dx >> 8, 2);
    add_digits(own_id, &at, time.dx & 0xFF, 2);
    add_digits(own_id, &at, (unsigned) (ticks / 10000UL), 3);
    add_digits(own_id, &at, (unsigned) (ticks % 10000UL), 4);
    own_id[at] = 0;
}

/* ---- the command line ---------------------------------------------------- */

static void usage(void)
{
    put("KOVISK hands a run of kovisk to kovisk --watch, which must run beside the\r\n"
        "host outside DOS, waits for the run and shows its console here. The two meet\r\n"
        "in the file KOVISK.RUN in the directory that GTPATH names.\r\n"
        "\r\n"
        "KOVISK [/T:seconds] [/K] [text]\r\n"
        "\r\n"
        "  /T:seconds  how long to wait for kovisk --watch to take the run, 1 to 65535\r\n"
        "              (default 600); once taken, the run is waited for to its end\r\n"
        "  /K          wait for a key after a run that failed\r\n"
        "  /?          show this text\r\n"
        "  text        the run's command line (15, 16 or a routing file), passed on as\r\n"
        "              it is, never read as switches\r\n"
        "\r\n"
        "It ends with the run's errorlevel, with 0 when no run was made, and with 2\r\n"
        "after a switch it cannot take. Ctrl-C or Ctrl-Break stops the wait.\r\n");
}

static int is_blank(int c)
{
    return c == ' ' || c == '\t';
}

/* Says a switch it cannot take, with the word as given, and ends. */
static void bad_switch(char *before, char *word, int length, char *after)
{
    begin();
    add(before);
    while (length-- > 0 && message_length < 200)
        message[message_length++] = *word++;
    add(after);
    add(" (KOVISK /? shows the usage)");
    say();
    exit_with(2);
}

/* Reads the switches and the text from the command tail at PSP:80h. */
static void read_command_line(unsigned psp)
{
    char tail_text[130];
    int length, at, end, i;
    unsigned long seconds;

    length = peekb(psp, 0x80);
    if (length > 127)
        length = 127;
    for (i = 0; i < length; i++)
        tail_text[i] = (char) peekb(psp, 0x81 + i);
    /* Some shells count the closing CR. */
    while (length > 0 && tail_text[length - 1] == '\r')
        length--;

    at = 0;
    for (;;) {
        while (at < length && is_blank(tail_text[at]))
            at++;
        if (at >= length || tail_text[at] != '/')
            break;
        end = at;
        while (end < length && !is_blank(tail_text[end]))
            end++;
        if (end - at == 2 && tail_text[at + 1] == '?') {
            usage();
            exit_with(0);
        } else if (end - at == 2 && (tail_text[at + 1] | 0x20) == 'k') {
            key_after_failure = 1;
        } else if (end - at >= 3 && (tail_text[at + 1] | 0x20) == 't' &&
                   tail_text[at + 2] == ':') {
            seconds = 0;
            for (i = at + 3; i < end; i++) {
                if (tail_text[i] < '0' || tail_text[i] > '9' || seconds > 65535UL)
                    break;
                seconds = seconds * 10 + (tail_text[i] - '0');
            }
            if (i < end || end - at == 3 || seconds < 1 || seconds > 65535UL)
                bad_switch("", tail_text + at, end - at, " needs seconds from 1 to 65535");
            wait_seconds = (unsigned) seconds;
        } else {
            bad_switch("unknown switch ", tail_text + at, end - at, "");
        }
        at = end;
    }
    text_length = length - at;
    for (i = 0; i < text_length; i++)
        text[i] = tail_text[at + i];
}

/* Finds GTPATH in the program's environment and makes the file's name. */
static int find_run_file(unsigned psp)
{
    static char name[] = "GTPATH=";
    unsigned env, at;
    int i, n;
    char c;

    env = peekw(psp, 0x2C);
    if (env == 0)
        return 0;
    at = 0;
    while (peekb(env, at) != 0 && at < 32768U) {
        for (i = 0; name[i] && peekb(env, at + i) == (unsigned char) name[i]; i++)
            ;
        if (name[i] == 0) {
            at += i;
            n = 0;
            while ((c = (char) peekb(env, at)) != 0 && n < (int) sizeof run_file - 12) {
                run_file[n++] = c;
                at++;
            }
            while (n > 0 && is_blank(run_file[n - 1]))
                n--;
            if (n == 0)
                return 0;
            if (run_file[n - 1] != '\\' && run_file[n - 1] != ':')
                run_file[n++] = '\\';
            for (i = 0; "KOVISK.RUN"[i]; i++)
                run_file[n++] = "KOVISK.RUN"[i];
            run_file[n] = 0;
            return 1;
        }
        while (peekb(env, at) != 0)
            at++;
        at++;
    }
    return 0;
}

/* ---- the file ------------------------------------------------------------ */

#define LOOK_GONE 0
#define LOOK_READ 1
#define LOOK_ERROR 2

static unsigned look_error;

static int read_at(unsigned handle, unsigned long offset, char *into, unsigned length,
                   unsigned *got)
{
    struct regs r;

    r.ax = 0x4200;
    r.bx = handle;
    r.cx = (unsigned) (offset >> 16);
    r.dx = (unsigned) offset;
    if (int21(&r)) {
        look_error = r.ax;
        return 0;
    }
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = length;
    r.dx = (unsigned) into;
    if (int21(&r)) {
        look_error = r.ax;
        return 0;
    }
    *got = r.ax;
    return 1;
}

static void close_handle(unsigned handle)
{
    struct regs r;

    r.ax = 0x3E00;
    r.bx = handle;
    int21(&r);
}

/* Reads the file's first and last bytes, its size and its time. */
static int look(void)
{
    struct regs r;
    unsigned handle, got;
    unsigned long from;

    r.ax = 0x3D00;
    r.dx = (unsigned) run_file;
    if (int21(&r)) {
        look_error = r.ax;
        return r.ax == 2 ? LOOK_GONE : LOOK_ERROR;
    }
    handle = r.ax;
    r.ax = 0x4202;
    r.bx = handle;
    r.cx = 0;
    r.dx = 0;
    if (int21(&r)) {
        look_error = r.ax;
        close_handle(handle);
        return LOOK_ERROR;
    }
    file_size = ((unsigned long) r.dx << 16) | r.ax;
    if (!read_at(handle, 0UL, head, sizeof head - 1, &got)) {
        close_handle(handle);
        return LOOK_ERROR;
    }
    head_length = got;
    from = file_size > sizeof tail - 1 ? file_size - (sizeof tail - 1) : 0;
    if (!read_at(handle, from, tail, sizeof tail - 1, &got)) {
        close_handle(handle);
        return LOOK_ERROR;
    }
    tail_length = got;
    if (got != file_size - from)
        tail_length = 0; /* the file changed between the reads: look again */
    r.ax = 0x5700;
    r.bx = handle;
    if (int21(&r)) {
        file_time = 0;
        file_date = 0;
    } else {
        file_time = r.cx;
        file_date = r.dx;
    }
    close_handle(handle);
    return LOOK_READ;
}

/* The length of the line that starts at s[at], without its CR LF, or -1 when
 * no CR LF ends it within the first length bytes of s. */
static int line_at(char *s, int at, int length)
{
    int i;

    for (i = at; i + 1 < length; i++)
        if (s[i] == '\r' && s[i + 1] == '\n')
            return i - at;
    return -1;
}

static int same(char *s, int length, char *word)
{
    int i;

    for (i = 0; i < length; i++)
        if (word[i] != s[i])
            return 0;
    return word[length] == 0;
}

static int begins(char *s, int length, char *word)
{
    int i;

    for (i = 0; word[i]; i++)
        if (i >= length || word[i] != s[i])
            return 0;
    return 1;
}

/* The last line, when the file ends in CR LF and the line fits in the tail;
 * its start in *at (an index into tail), or -1. */
static int last_line(int *at)
{
    int end, start;

    if (tail_length < 2 || tail[tail_length - 2] != '\r' || tail[tail_length - 1] != '\n')
        return -1;
    end = tail_length - 2;
    start = end;
    while (start > 0 && tail[start - 1] != '\n')
        start--;
    if (start == 0 && file_size > (unsigned long) tail_length)
        return -1;
    *at = start;
    return end - start;
}

/* What the file holds, seen from this request. */
#define HOLDS_UNSURE 0   /* not yet readable as a whole first two lines */
#define HOLDS_OTHER 1    /* another request, or no request at all */
#define HOLDS_REQUEST 2  /* this request, not yet taken */
#define HOLDS_TAKEN 3    /* this request, taken, its answer not yet whole */
#define HOLDS_ANSWER 4   /* this request's whole answer */

static int answer_errorlevel;
static int answer_failed;
static unsigned long answer_from, answer_to;

/* An END line with this request's ID: "END id errorlevel DONE|FAILED". */
static int read_end_line(char *s, int length, unsigned long start)
{
    int i, id_length, n, level, digits;

    if (!begins(s, length, "END "))
        return 0;
    id_length = length_of(own_id) - 3;
    if (length < 4 + id_length + 1 || !begins(s + 4, length - 4, own_id + 3) ||
        s[4 + id_length] != ' ')
        return 0;
    i = 4 + id_length + 1;
    level = 0;
    digits = 0;
    while (i < length && s[i] >= '0' && s[i] <= '9' && digits < 4) {
        level = level * 10 + (s[i++] - '0');
        digits++;
    }
    if (digits == 0 || digits > 3 || level > 255 || i >= length || s[i] != ' ')
        return 0;
    i++;
    n = length - i;
    if (same(s + i, n, "DONE"))
        answer_failed = 0;
    else if (same(s + i, n, "FAILED"))
        answer_failed = 1;
    else
        return 0;
    answer_errorlevel = level;
    answer_to = start;
    return 1;
}

static int holds(void)
{
    int first, second, last, at;

    first = line_at(head, 0, head_length);
    if (first < 0)
        return HOLDS_UNSURE;
    second = line_at(head, first + 2, head_length);
    if (second < 0)
        return HOLDS_UNSURE;
    if (!same(head + first + 2, second, own_id))
        return HOLDS_OTHER;
    if (same(head, first, "KOVISK RUN 1"))
        return HOLDS_REQUEST;
    if (same(head, first, "KOVISK TAKEN 1"))
        return HOLDS_TAKEN;
    if (!same(head, first, "KOVISK ANSWER 1"))
        return HOLDS_OTHER;
    answer_from = first + 2 + second + 2;
    last = last_line(&at);
    if (last >= 0 && read_end_line(tail + at, last, file_size - (tail_length - at)) &&
        answer_to >= answer_from)
        return HOLDS_ANSWER;
    return HOLDS_TAKEN;
}

/* A file that no request holds any more: its last line is END and it is at
 * least 10 seconds old (its own DOS side had the time to read the answer), or
 * it is older than its WAIT and at least 30 seconds old. */
static int is_left_over(void)
{
    int at, length, line, i;
    unsigned long wait, age;

    age = file_age();
    length = last_line(&at);
    if (length >= 0 && begins(tail + at, length, "END ") && age >= 10)
        return 1;
    wait = DEFAULT_WAIT;
    at = 0;
    for (line = 0; line < 3; line++) {
        length = line_at(head, at, head_length);
        if (length < 0)
            break;
        if (line == 2 && begins(head + at, length, "WAIT ") && length > 5) {
            wait = 0;
            for (i = 5; i < length && head[at + i] >= '0' && head[at + i] <= '9'; i++)
                if (wait < 100000UL)
                    wait = wait * 10 + (head[at + i] - '0');
            if (i < length)
                wait = DEFAULT_WAIT;
        }
        at += length + 2;
    }
    return age > wait && age >= 30;
}

static int delete_file(unsigned *error)
{
    struct regs r;

    r.ax = 0x4100;
    r.dx = (unsigned) run_file;
    if (int21(&r)) {
        *error = r.ax;
        return 0;
    }
    return 1;
}

static void say_file_error(char *what, unsigned error)
{
    begin();
    add(what);
    add(run_file);
    add(": ");
    add_dos_error(error);
    say();
}

/* Makes the file with DOS's create-new call and writes the request. While
 * another request holds the file it waits, within /T; a left-over is deleted. */
static void make_request(void)
{
    static char crlf[] = "\r\n";
    struct regs r;
    unsigned handle, error, ignored;
    unsigned long limit;
    int i, n, seen;
    char *request;

    limit = seconds_to_ticks(wait_seconds);
    for (;;) {
        r.ax = 0x5B00;
        r.cx = 0;
        r.dx = (unsigned) run_file;
        if (!int21(&r))
            break;
        if (r.ax != 80) {
            say_file_error("cannot make ", r.ax);
            exit_with(0);
        }
        seen = look();
        if (seen == LOOK_GONE)
            continue;
        if (seen == LOOK_ERROR) {
            say_file_error("cannot read ", look_error);
            exit_with(0);
        }
        if (is_left_over()) {
            if (!delete_file(&error)) {
                say_file_error("cannot delete the left-over ", error);
                exit_with(0);
            }
            begin();
            add(run_file);
            add(" was left over from an earlier request; deleted");
            say();
            continue;
        }
        if (elapsed() >= limit) {
            begin();
            add(run_file);
            add(" is held by another request; no run within ");
            add_number(wait_seconds);
            add(" seconds");
            say();
            exit_with(0);
        }
        wait_a_second();
        if (stop_asked) {
            begin();
            add("stopped while another request held ");
            add(run_file);
            add("; no run");
            say();
            exit_with(0);
        }
    }
    handle = r.ax;

    make_id();
    request = piece;
    n = 0;
#define PUT(s) for (i = 0; (s)[i]; i++) request[n++] = (s)[i]
    PUT("KOVISK RUN 1\r\n");
    PUT(own_id);
    PUT(crlf);
    PUT("WAIT ");
    n += decimal(request + n, wait_seconds);
    PUT(crlf);
    PUT("DIR ");
    r.ax = 0x1900;
    int21(&r);
    request[n++] = (char) ('A' + (r.ax & 0xFF));
    request[n++] = ':';
    request[n++] = '\\';
    r.ax = 0x4700;
    r.dx = 0;
    r.si = (unsigned) (request + n);
    if (int21(&r))
        request[n] = 0;
    n += length_of(request + n);
    PUT(crlf);
    PUT("ARG ");
    for (i = 0; i < text_length; i++)
        request[n++] = text[i];
    PUT(crlf);
    PUT("GO\r\n");
#undef PUT

    r.ax = 0x4000;
    r.bx = handle;
    r.cx = n;
    r.dx = (unsigned) request;
    error = 0;
    if (int21(&r))
        error = r.ax;
    else if (r.ax != (unsigned) n)
        error = 39;
    close_handle(handle);
    if (error) {
        delete_file(&ignored); /* no half-written request stays */
        say_file_error("cannot write ", error);
        exit_with(0);
    }
}

/* ---- the answer ---------------------------------------------------------- */

static int escape_state; /* 0 text, 1 after ESC, 2 inside ESC [ */

/* Writes a piece of the transcript to standard output; the colour and
 * cursor sequences (ESC [ parameters final byte) are left out when that is
 * not the console. */
static int write_transcript(char *s, unsigned length)
{
    static char escape[] = "\033";
    unsigned i, kept;
    unsigned char c;

    if (to_console)
        return write_handle(1, s, length);
    kept = 0;
    for (i = 0; i < length; i++) {
        c = (unsigned char) s[i];
        if (escape_state == 1) {
            if (c == '[') {
                escape_state = 2;
                continue;
            }
            escape_state = 0;
            if (kept > 0 && !write_handle(1, s, kept))
                return 0;
            kept = 0;
            if (!write_handle(1, escape, 1))
                return 0;
        }
        if (escape_state == 2) {
            if (c >= 0x20 && c <= 0x3F)
                continue; /* a parameter or an intermediate byte */
            escape_state = 0;
            if (c >= 0x40 && c <= 0x7E)
                continue; /* the final byte */
            /* Any other byte ends a broken sequence and is kept. */
        }
        if (c == 27) {
            escape_state = 1;
            continue;
        }
        s[kept++] = (char) c;
    }
    if (kept > 0 && !write_handle(1, s, kept))
        return 0;
    return 1;
}

/* Copies the lines between the ID line and the END line to standard output,
 * a piece at a time. */
static int show_answer(void)
{
    struct regs r;
    unsigned handle, got, want;
    unsigned long at;

    r.ax = 0x3D00;
    r.dx = (unsigned) run_file;
    if (int21(&r)) {
        say_file_error("cannot read ", r.ax);
        return 0;
    }
    handle = r.ax;
    for (at = answer_from; at < answer_to; at += got) {
        want = answer_to - at > PIECE ? PIECE : (unsigned) (answer_to - at);
        if (!read_at(handle, at, piece, want, &got) || got == 0) {
            close_handle(handle);
            say_file_error("cannot read ", got == 0 ? 30 : look_error);
            return 0;
        }
        if (!write_transcript(piece, got)) {
            close_handle(handle);
            return -1;
        }
    }
    close_handle(handle);
    if (escape_state == 1 && !write_handle(1, "\033", 1))
        return -1;
    return 1;
}

/* After a failed run with /K: waits for a key, the CPU halted meanwhile. */
static void wait_for_key(void)
{
    static char prompt[] = "KOVISK: Hit any key to return to system\r\n";
    struct regs r;
    unsigned key;

    put(prompt);
    /* A log file has the whole answer before the host waits. */
    r.ax = 0x6800;
    r.bx = 1;
    int21(&r);
    if (!to_console)
        write_handle(2, prompt, sizeof prompt - 1);
    while (read_key(&key))
        ;
    break_seen();
    while (!read_key(&key) && !break_seen())
        halt();
}

static void finish(void)
{
    unsigned error;
    int shown;

    shown = show_answer();
    if (shown < 0) {
        begin();
        add("could not write the whole answer to standard output; it stays in ");
        add(run_file);
        say();
        write_handle(2, message, message_length);
        exit_with(answer_errorlevel);
    }
    if (shown == 0)
        exit_with(answer_errorlevel);
    if (!delete_file(&error))
        say_file_error("cannot delete ", error);
    if (key_after_failure && answer_failed)
        wait_for_key();
    exit_with(answer_errorlevel);
}

/* Looks at the file about once a second until the answer is whole. */
static void wait_for_answer(void)
{
    unsigned long limit, notice;
    unsigned error;
    int taken, said_waiting, seen, state;

    limit = seconds_to_ticks(wait_seconds);
    notice = ticks_passed + 5 * TICKS_PER_SECOND;
    taken = 0;
    said_waiting = 0;
    for (;;) {
        seen = look();
        if (seen == LOOK_GONE) {
            begin();
            add(run_file);
            add(" is gone; no answer to show");
            say();
            exit_with(0);
        }
        if (seen == LOOK_ERROR) {
            say_file_error("cannot read ", look_error);
            exit_with(0);
        }
        state = holds();
        if (state == HOLDS_OTHER) {
            begin();
            add(run_file);
            add(" holds another request now; no answer to show");
            say();
            exit_with(0);
        }
        if (state == HOLDS_ANSWER)
            finish();
        if (state == HOLDS_TAKEN)
            taken = 1;
        if (!taken && (stop_asked || elapsed() >= limit)) {
            if (!delete_file(&error)) {
                say_file_error("cannot delete ", error);
                exit_with(0);
            }
            begin();
            if (stop_asked) {
                add("stopped before kovisk --watch took the run; ");
            } else {
                add("no kovisk --watch took the run within ");
                add_number(wait_seconds);
                add(" seconds; ");
            }
            add(run_file);
            add(" deleted");
            say();
            exit_with(0);
        }
        if (taken && stop_asked) {
            begin();
            add("stopped waiting; the run goes on and its answer stays in ");
            add(run_file);
            say();
            exit_with(0);
        }
        if (!taken && !said_waiting && elapsed() >= notice) {
            begin();
            add("waiting for kovisk --watch to take the run in ");
            add(run_file);
            say();
            said_waiting = 1;
        }
        wait_a_second();
    }
}

int main(void)
{
    struct regs r;
    unsigned psp;

    r.ax = 0x3000;
    int21(&r);
    if ((r.ax & 0xFF) < 3) {
        put("KOVISK: needs DOS 3 or later\r\n");
        exit_with(0);
    }
    r.ax = 0x6200;
    int21(&r);
    psp = r.bx;
    read_command_line(psp);
    if (!find_run_file(psp)) {
        put("KOVISK: GTPATH not set!\r\n");
        exit_with(0);
    }
    r.ax = 0x4400;
    r.bx = 1;
    to_console = !int21(&r) && (r.dx & 0x80) && (r.dx & 0x02);
    hook_break();
    elapsed();
    ticks_passed = 0;
    make_request();
    wait_for_answer();
    return 0;
}
