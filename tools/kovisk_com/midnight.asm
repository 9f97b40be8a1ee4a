; MIDNIGHT.COM: sets the BIOS clock 91 ticks (five seconds) before midnight and stays
; resident to make it pass midnight as a PC's BIOS does: the count goes back to 0 and the
; midnight flag at 0040:0070 is set. (DOSBox 0.74 counts on past 1,573,040 instead.)
        org 100h
        jmp install
old_1c  dd 0
on_tick:
        pushf
        call far [cs:old_1c]
        push ax
        push ds
        mov ax, 40h
        mov ds, ax
        cmp word [6Eh], 18h
        jb .done
        ja .wrap
        cmp word [6Ch], 0B0h
        jb .done
.wrap:  sub word [6Ch], 0B0h
        sbb word [6Eh], 18h
        mov byte [70h], 1
.done:  pop ds
        pop ax
        iret
install:
        mov cx, (1573040 - 91) >> 16
        mov dx, (1573040 - 91) & 0FFFFh
        mov ah, 01h
        int 1Ah
        mov ax, 351Ch
        int 21h
        mov [old_1c], bx
        mov [old_1c + 2], es
        mov dx, on_tick
        mov ax, 251Ch
        int 21h
        mov dx, (install - $$ + 256 + 15) / 16
        mov ax, 3100h
        int 21h
