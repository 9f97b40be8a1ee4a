; RUNTAIL.COM: runs C:\GT\KOVISK.COM with its own command tail, each "~" in
; it made a blank (DOSBox's shell drops a line's trailing blanks), and ends
; with the child's errorlevel.
        org 100h
        mov sp, stack_top
        mov bx, (stack_top - $$ + 256 + 15) / 16
        mov ah, 4Ah                     ; keep only this program's memory
        int 21h
        mov si, 80h
        mov di, tail
        xor ch, ch
        mov cl, [si]
        mov [di], cl
        inc si
        inc di
        inc cl                          ; the closing CR too
.copy:  lodsb
        cmp al, '~'
        jne .keep
        mov al, ' '
.keep:  stosb
        loop .copy
        mov [block + 4], cs
        mov [block + 8], cs
        mov [block + 12], cs
        mov dx, program
        mov bx, block
        mov ax, 4B00h
        int 21h
        jc .failed
        mov ah, 4Dh
        int 21h
        mov ah, 4Ch
        int 21h
.failed:
        mov ax, 4CFFh
        int 21h
program db "C:\GT\KOVISK.COM", 0
block   dw 0, tail, 0, 5Ch, 0, 6Ch, 0
tail    times 130 db 0
        times 128 db 0
stack_top:
