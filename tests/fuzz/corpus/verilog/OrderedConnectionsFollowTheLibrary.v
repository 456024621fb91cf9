module top(a, b, y); input a, b; output y; NAND2 u1(a, b, y); endmodulemodule NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
