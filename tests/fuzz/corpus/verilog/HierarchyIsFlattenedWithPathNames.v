module top(input a, b, output y);
  half h1(.x(a), .q(b), .s(t));
  half h2(.x(t), .q(b), .s(y));
endmodule
module half(input x, q, output s);
  wire n;
  NAND2 g1(.A(x), .B(q), .Y(n));
  inner i(.i(n), .o(s));
endmodule
module inner(input i, output o);
  NAND2 g(.A(i), .B(i), .Y(o));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
