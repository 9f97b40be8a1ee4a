; SETTICKS.COM: sets the BIOS clock 91 ticks (five seconds) before midnight.
        org 100h
        mov cx, (1573040 - 91) >> 16
        mov dx, (1573040 - 91) & 0FFFFh
        mov ah, 01h
        int 1Ah
        mov ax, 4C00h
        int 21h
