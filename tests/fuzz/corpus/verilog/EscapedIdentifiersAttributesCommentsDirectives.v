`timescale 1ns/1ps
`celldefine
(* top *) module \top$1 (\a[0] , b, y);
  input \a[0] ; /* block
 comment */ input b; // line comment
  output y;
  (* keep = 1 *) NAND2 \u/1 (.A(\a[0] ), .B(b), .Y(y));
endmodule
`endcelldefine
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
