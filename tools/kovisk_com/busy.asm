; BUSY.COM: spins for ten seconds (182 ticks) without halting.
        org 100h
        mov ax, 40h
        mov es, ax
        mov bx, [es:6Ch]
.spin:  mov ax, [es:6Ch]
        sub ax, bx
        cmp ax, 182
        jb .spin
        mov ax, 4C00h
        int 21h
